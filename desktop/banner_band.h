// The simulated banner as the desktop and the browser show it: a grey band
// across the top of the screen, over the game, while the banner is shown.
#pragma once

// Draws the band into the current GL framebuffer of `screenWidth` x `screenHeight` pixels.
void drawSimulatedBanner(int screenWidth, int screenHeight);
