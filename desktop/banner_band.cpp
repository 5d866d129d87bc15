/*
 * Paints the band with a scissored clear, so it needs no shader or vertex data.
 */
#include "desktop/banner_band.h"

#include <GLES2/gl2.h>

#include <algorithm>

#include "desktop/java_side_sim.h"

void drawSimulatedBanner(int screenWidth, int screenHeight) {
    const int band = simulatedBannerShown() ? std::min(simulatedBannerHeight(), screenHeight) : 0;
    if (band <= 0) return;
    glEnable(GL_SCISSOR_TEST);
    // GL counts y from the bottom: height 640 with band 50 starts at 590.
    glScissor(0, screenHeight - band, screenWidth, band);
    glClearColor(0.25f, 0.25f, 0.3f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}
