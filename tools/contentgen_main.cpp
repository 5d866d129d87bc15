// mp_contentgen RESOURCES OUT: turns the content descriptions (RESOURCES/**/*.json,
// see resources/README.md) into the content tree the game reads.
//
// The output is deterministic (descriptions are read in path order, JSON is
// written with sorted keys, pictures and sounds depend only on their
// descriptions), and files whose bytes would not change are left alone, so an
// incremental build rewrites nothing. A stamp remembers what each picture and
// sound was made from, so unchanged ones are not drawn or encoded again.
#include <jansson.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "draw.h"
#include "picture.h"
#include "sound.h"

namespace fs = std::filesystem;
using namespace contentgen;

namespace {

// The order matters: described() tries the bare name first and then these folders from left to
// right. main also creates each of them in the output, even when nothing is written there.
const char* const kFolders[] = {"Armatures", "misc", "scenes", "sounds", "starsPop", "promotion"};
const char* const kManifestName = "content.json";
const char* const kStampName = ".contentgen-stamp.json";
const char* const kChecksFolder = "manifest";  // name lists for the content check, not content
// The limit covers the finished picture, margins included. The messages in jsonToPicture spell out
// 4096 themselves, so they have to change together with this value.
constexpr int kMaxPictureSide = 4096;
constexpr int kDefaultPictureSide = 64;
// Compact text with sorted keys gives equal values equal bytes whatever the member order in the
// description, which writeIfChanged and the stamps depend on. Ten digits write 0.1 as 0.1, where
// jansson's default of 17 would give 0.10000000000000001.
const size_t kJsonFlags = JSON_COMPACT | JSON_SORT_KEYS | JSON_REAL_PRECISION(10);

// The values index both kSectionNames and Generator::sections, and readDescription casts a name's
// position back to a Section. A new section needs the same position in both lists and a higher
// kSections.
enum class Section { Scenes, Pictures, Sounds, Particles, Files, Recipes };
const char* const kSectionNames[] = {"scenes",    "pictures", "sounds",
                                     "particles", "files",    "recipes"};
constexpr int kSections = 6;

// A plain holder without a destructor: addEntry takes the reference and ~Generator gives it back,
// so overwriting an Entry elsewhere would leak its value.
struct Entry {
    json_t* value = nullptr;  // owned reference
    std::string from;         // description file, for messages
};

// State of one run, passed around by reference. It must not be copied: the copy would hold the
// same JSON pointers without taking references, and both destructors would release them. Errors
// are only counted here, so one run can report many of them before main looks at the count.
struct Generator {
    std::string resources, out;
    int errors = 0;
    std::map<std::string, Entry> sections[kSections];
    std::map<std::string, std::string> outputs;    // output path -> section name, for clashes
    std::map<std::string, std::string> generated;  // output path -> bytes written this run
    // Both map an output path to the text it was made from, plus one entry under kGeneratorKey.
    // stampOld is what an earlier run saved, stampNew what writeManifest will save.
    std::map<std::string, std::string> stampOld, stampNew;
    int written = 0;
    int placeholders = 0;  // pictures drawn without a recipe
    // The sisters table ("sisters": {"1": {...}, "2": {...}}) every `sister`
    // layer is drawn from, with the description each entry came from.
    json_t* sisters = json_object();
    std::map<std::string, std::string> sisterFrom;

    ~Generator() {
        for (auto& section : sections)
            for (auto& [path, entry] : section) json_decref(entry.value);
        json_decref(sisters);
    }

    void error(const std::string& where, const std::string& what) {
        fprintf(stderr, "%s: error: %s\n", where.c_str(), what.c_str());
        ++errors;
    }
    // Does not touch the error count, so a warning never keeps content from being written.
    void warning(const std::string& where, const std::string& what) {
        fprintf(stderr, "%s: warning: %s\n", where.c_str(), what.c_str());
    }
};

// A relative path of plain steps: no root, no "..", no empty step, no backslash.
bool safeOutputPath(const std::string& p) {
    if (p.empty() || p[0] == '/' || p.find('\\') != std::string::npos ||
        p.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    // The comparison is <= so that a trailing slash is caught. For "a/" the first step is "a" and
    // start becomes 2, equal to the size, so the loop runs again, finds an empty step and refuses
    // the path. For "a" start also becomes 2, past the size of 1, and the loop ends.
    while (start <= p.size()) {
        size_t end = p.find('/', start);
        if (end == std::string::npos) end = p.size();
        std::string step = p.substr(start, end - start);
        if (step.empty() || step == "." || step == "..") return false;
        start = end + 1;
    }
    return true;
}

// Only a file that cannot be opened gives false, and *data is then left as it was. An empty file
// counts as read and gives an empty string.
bool readFileBytes(const std::string& path, std::string* data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    *data = ss.str();
    return true;
}

std::string dumpJson(const json_t* value) {
    // JSON_ENCODE_ANY lets a bare string or number be dumped as well as an object or array. The
    // returned text belongs to the caller, hence the free below; free accepts the null of a failed
    // dump.
    char* text = json_dumps(value, kJsonFlags | JSON_ENCODE_ANY);
    std::string s = text ? text : "null";
    free(text);
    return s;
}

std::vector<std::string> listDescriptions(Generator& g) {
    std::vector<std::string> files;
    std::error_code ec;
    fs::recursive_directory_iterator it(g.resources, fs::directory_options::none, ec), end;
    if (ec) {
        g.error(g.resources, "cannot read the folder: " + ec.message());
        return files;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) {
            g.error(g.resources, "cannot read the folder: " + ec.message());
            break;
        }
        // Forward slashes on each platform, relative to the resources folder; this form is used
        // for sorting, in messages and to open the file again in readDescription.
        std::string rel = fs::relative(it->path(), g.resources, ec).generic_string();
        std::string name = it->path().filename().string();
        bool hidden = !name.empty() && name[0] == '.';
        if (it->is_directory(ec)) {
            // Hidden folders are skipped at any depth, but the checks folder only at the top:
            // manifest/a.json is not read, ui/manifest/a.json is.
            if (hidden || (it.depth() == 0 && name == kChecksFolder))
                it.disable_recursion_pending();
            continue;
        }
        if (!hidden && it->path().extension() == ".json") files.push_back(rel);
    }
    // Directory iteration has no defined order. Sorting fixes which of two clashing descriptions
    // counts as the first and which one gets the error.
    std::sort(files.begin(), files.end());
    return files;
}

void addEntry(Generator& g, Section section, const std::string& path, json_t* value,
              const std::string& from) {
    const char* sectionName = kSectionNames[int(section)];
    std::string where = from + ": " + sectionName + " \"" + path + "\"";
    if (!safeOutputPath(path)) {
        g.error(where, "not a plain relative path inside the content tree");
        return;
    }
    // Two sections may not claim one output path, since the later write would replace the earlier
    // one. Recipes are exempt because a recipe carries the same path as the picture or sound it
    // describes.
    auto clash = g.outputs.find(path);
    if (section != Section::Recipes && clash != g.outputs.end() && clash->second != sectionName) {
        g.error(where, std::string("also described as ") + clash->second);
        return;
    }
    auto& map = g.sections[int(section)];
    auto old = map.find(path);
    if (old != map.end()) {
        // An identical repeat within a section is accepted and dropped, so descriptions may
        // overlap; the first description stays on record as the source.
        if (!json_equal(old->second.value, value))
            g.error(where, "described differently in " + old->second.from);
        return;
    }
    if (section != Section::Recipes) g.outputs[path] = sectionName;
    // The value belongs to the description's root, which readDescription releases when it is done,
    // so the entry needs a reference of its own.
    map[path] = {json_incref(value), from};
}

// One entry per sister; like any other piece, a sister may be described twice
// only with identical values.
void readSisters(Generator& g, const std::string& rel, json_t* table) {
    if (!json_is_object(table)) {
        g.error(rel, "\"sisters\" must be an object of sisters");
        return;
    }
    const char* name;
    json_t* sister;
    json_object_foreach(table, name, sister) {
        std::string where = rel + ": sister \"" + name + "\"";
        if (!json_is_object(sister)) {
            g.error(where, "a sister must be an object");
            continue;
        }
        // Borrowed from the table, so it is not released here.
        const json_t* old = json_object_get(g.sisters, name);
        if (old) {
            if (!json_equal(old, sister)) g.error(where, "described differently in " + g.sisterFrom[name]);
            continue;
        }
        // json_object_set adds a reference of its own, unlike the _new variant, so the sister
        // outlives the description it was read from.
        json_object_set(g.sisters, name, sister);
        g.sisterFrom[name] = rel;
    }
}

void readDescription(Generator& g, const std::string& rel) {
    std::string full = g.resources + "/" + rel;
    json_error_t err;
    // With JSON_REJECT_DUPLICATES a key repeated within one object is a parse error; without it
    // the last value would silently win.
    json_t* root = json_load_file(full.c_str(), JSON_REJECT_DUPLICATES, &err);
    if (!root) {
        g.error(rel + ":" + std::to_string(err.line) + ":" + std::to_string(err.column), err.text);
        return;
    }
    if (!json_is_object(root)) {
        g.error(rel, "a description must be a JSON object");
        json_decref(root);
        return;
    }
    const char* key;
    json_t* members;
    json_object_foreach(root, key, members) {
        if (strcmp(key, "sisters") == 0) {
            readSisters(g, rel, members);
            continue;
        }
        int section = -1;
        for (int i = 0; i < kSections; ++i)
            if (strcmp(key, kSectionNames[i]) == 0) section = i;
        if (section < 0) {
            // Only a warning, so a misspelt section name drops its whole content from the run
            // without failing it.
            g.warning(rel, std::string("unknown member \"") + key + "\" ignored");
            continue;
        }
        if (!json_is_object(members)) {
            g.error(rel, std::string("\"") + key + "\" must be an object of paths");
            continue;
        }
        const char* path;
        json_t* value;
        // The entries take their own references in addEntry and readSisters, which is why the root
        // can be released after the loop.
        json_object_foreach(members, path, value) addEntry(g, Section(section), path, value, rel);
    }
    json_decref(root);
}

// --- checks of scene files ------------------------------------------------------

const char* const kNodeTypes[] = {"node", "sprite", "button", "particles", "file"};
const char* const kTrackProperties[] = {"position", "scale",   "rotation", "opacity",
                                        "color",    "visible", "picture"};

template <size_t N>
bool oneOf(const char* s, const char* const (&list)[N]) {
    // A null string matches nothing, so callers can pass the result of json_string_value directly
    // and a missing member is treated as an unknown one.
    for (const char* item : list)
        if (s && strcmp(s, item) == 0) return true;
    return false;
}

// Collected while scenes and particles are checked, keyed by the name they use. writePictures
// takes sizes from it and draws a placeholder for names that are not described.
struct PictureUse {
    int width = 0, height = 0;  // 0: no size known
};

void notePicture(std::map<std::string, PictureUse>& uses, const char* name, const json_t* size) {
    if (!name || !*name) return;
    // The lookup creates the entry even when no size is given, which is what gets an undescribed
    // picture drawn at all.
    PictureUse& use = uses[name];
    // The first usable size wins and later ones are ignored. Fractions are cut, so [40.7, 20]
    // gives 40 x 20, while [0.5, 20] is refused and leaves the size unknown. A member that is not
    // a number reads as 0 and is refused the same way.
    if (use.width == 0 && json_is_array(size) && json_array_size(size) == 2) {
        double w = json_number_value(json_array_get(size, 0));
        double h = json_number_value(json_array_get(size, 1));
        if (w >= 1 && h >= 1 && w <= kMaxPictureSide && h <= kMaxPictureSide)
            use.width = int(w), use.height = int(h);
    }
}

// Walks the tree depth first, reporting problems and noting pictures on the way. It carries on
// after most errors so that one run shows them all, and "where" grows by a node name per level,
// giving messages a path such as root/panel/icon.
void checkNode(Generator& g, const std::string& where, const json_t* node, int depth,
               std::map<std::string, PictureUse>& uses) {
    if (!json_is_object(node)) {
        g.error(where, "a node must be an object");
        return;
    }
    const char* name = json_string_value(json_object_get(node, "name"));
    const char* type = json_string_value(json_object_get(node, "type"));
    std::string here = where + "/" + (name ? name : "?");
    if (!name) g.warning(here, "node without a name");
    if (!oneOf(type, kNodeTypes)) g.error(here, "unknown node type");
    // The root is depth 1, so 256 levels pass and the 257th is an error. Returning here bounds the
    // recursion.
    if (depth > 256) {
        g.error(here, "nodes nested deeper than 256");
        return;
    }
    const char* picture = json_string_value(json_object_get(node, "picture"));
    if (picture) notePicture(uses, picture, json_object_get(node, "size"));
    if (type && (!strcmp(type, "file") || !strcmp(type, "particles")) &&
        !json_is_string(json_object_get(node, "file")))
        g.error(here, "a node of type file or particles needs a \"file\"");
    const json_t* children = json_object_get(node, "children");
    if (children && !json_is_array(children)) g.error(here, "\"children\" must be an array");
    size_t i;
    const json_t* child;
    // jansson reports size 0 for a null or non-array value, so a node without children, or with
    // children of the wrong type, runs the loop zero times.
    json_array_foreach(children, i, child) checkNode(g, here, child, depth + 1, uses);
}

void checkScene(Generator& g, const std::string& path, const Entry& e,
                std::map<std::string, PictureUse>& uses) {
    std::string where = e.from + ": scene \"" + path + "\"";
    if (!json_is_object(e.value) || !json_is_object(json_object_get(e.value, "root"))) {
        g.error(where, "a scene file needs an object \"root\"");
        return;
    }
    // The nodes come before the timeline, so a size given by a node of this scene is noted before
    // the tracks mention the same picture without one.
    checkNode(g, where, json_object_get(e.value, "root"), 1, uses);
    const json_t* tl = json_object_get(e.value, "timeline");
    if (!tl) return;
    if (!json_is_object(tl)) {
        g.error(where, "\"timeline\" must be an object");
        return;
    }
    size_t i;
    const json_t* item;
    json_array_foreach(json_object_get(tl, "animations"), i, item) {
        if (!json_is_string(json_object_get(item, "name")))
            g.error(where, "animation without a name");
    }
    json_array_foreach(json_object_get(tl, "tracks"), i, item) {
        const char* prop = json_string_value(json_object_get(item, "property"));
        if (!oneOf(prop, kTrackProperties)) {
            g.error(where, "track with an unknown property");
            continue;
        }
        if (!json_is_string(json_object_get(item, "node"))) g.error(where, "track without a node");
        // prop cannot be null here, because oneOf has already refused a missing property.
        if (strcmp(prop, "picture") != 0) continue;
        size_t k;
        const json_t* key;
        // Each picture a track switches to must exist too. A key has no size to offer, so null is
        // passed and a size noted from a node stays or can still arrive from a later scene.
        json_array_foreach(json_object_get(item, "keys"), k, key)
            notePicture(uses, json_string_value(json_object_get(key, "value")), nullptr);
    }
}

// True when the game's lookup of `name` (root first, then the search folders)
// finds a picture or file that is described.
bool described(const Generator& g, const std::string& name) {
    // Only pictures and files count; names of scenes, sounds and particles do not satisfy the
    // lookup.
    auto has = [&](const std::string& p) {
        return g.sections[int(Section::Pictures)].count(p) ||
               g.sections[int(Section::Files)].count(p);
    };
    if (has(name)) return true;
    for (const char* folder : kFolders)
        if (has(std::string(folder) + "/" + name)) return true;
    return false;
}

// --- output ---------------------------------------------------------------------

bool writeIfChanged(Generator& g, const std::string& rel, const std::string& bytes) {
    // Recorded before the comparison, because an unchanged file still belongs in the manifest and
    // must not be removed as stale by writeManifest.
    g.generated[rel] = bytes;
    std::string full = g.out + "/" + rel;
    std::string old;
    if (readFileBytes(full, &old) && old == bytes) return true;
    std::error_code ec;
    fs::create_directories(fs::path(full).parent_path(), ec);
    // The bytes go to a neighbouring file that is then renamed, so an interrupted write does not
    // leave a half-written file under the final name. It has to lie in the same folder, as rename
    // cannot cross file systems.
    std::string tmp = full + ".tmp";
    {
        // The inner block ends the stream's life, which flushes and closes the file before it is
        // renamed.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out) {
            g.error(full, "cannot write");
            return false;
        }
    }
    if (rename(tmp.c_str(), full.c_str()) != 0) {
        g.error(full, "cannot write");
        return false;
    }
    ++g.written;
    return true;
}

// Keeps an output made from the same recipe in an earlier run (pictures, sounds).
bool reuse(Generator& g, const std::string& rel, const std::string& recipe) {
    // Recorded even when the answer is false, since the caller is then about to make the output
    // from this very recipe. A caller that fails afterwards takes the entry out again with
    // stampNew.erase.
    g.stampNew[rel] = recipe;
    auto it = g.stampOld.find(rel);
    if (it == g.stampOld.end() || it->second != recipe) return false;
    std::string bytes;
    // The old bytes are needed for the manifest's size and the total; a file that has been deleted
    // fails here and is made again.
    if (!readFileBytes(g.out + "/" + rel, &bytes)) return false;
    g.generated[rel] = bytes;
    return true;
}

// Overwrites only what the description states. The caller fills in the defaults first (size from
// the scene, colour and label from the name), and they survive for each member that is absent.
bool jsonToPicture(Generator& g, const std::string& where, const json_t* v,
                   PictureDescription* description) {
    if (!json_is_object(v)) {
        g.error(where, "a picture must be an object");
        return false;
    }
    const json_t* size = json_object_get(v, "size");
    if (size) {
        // json_array_get gives null for a non-array or a missing item, and json_number_value turns
        // that into 0, so malformed sizes fail the w < 1 or h < 1 test. Fractions are cut: [100.9,
        // 50] becomes 100 x 50.
        double w = json_number_value(json_array_get(size, 0));
        double h = json_number_value(json_array_get(size, 1));
        if (!json_is_array(size) || json_array_size(size) != 2 || w < 1 || h < 1 ||
            w > kMaxPictureSide || h > kMaxPictureSide) {
            g.error(where, "\"size\" must be [width, height] within 1 .. 4096");
            return false;
        }
        description->width = int(w), description->height = int(h);
    }
    const json_t* color = json_object_get(v, "color");
    if (color &&
        !(json_is_string(color) && parseColor(json_string_value(color), description->rgba))) {
        g.error(where, "\"color\" must be \"#rrggbb\" or \"#rrggbbaa\"");
        return false;
    }
    const json_t* shape = json_object_get(v, "shape");
    if (shape &&
        !(json_is_string(shape) && parseShape(json_string_value(shape), &description->shape))) {
        g.error(where, "unknown \"shape\"");
        return false;
    }
    const json_t* margin = json_object_get(v, "margin");
    if (margin) {
        // A single number serves both directions: 8 means the same as [8, 8].
        const json_t* mx = json_is_array(margin) ? json_array_get(margin, 0) : margin;
        const json_t* my = json_is_array(margin) ? json_array_get(margin, 1) : margin;
        double x = json_number_value(mx), y = json_number_value(my);
        // The margin counts on both sides, so a width of 4000 allows 48 (4096 in total) but not 49
        // (4098). This check uses the width and height set above, so it has to follow the size.
        if ((json_is_array(margin) && json_array_size(margin) != 2) || !json_is_number(mx) ||
            !json_is_number(my) || x < 0 || y < 0 || x != int(x) || y != int(y) ||
            description->width + 2 * x > kMaxPictureSide ||
            description->height + 2 * y > kMaxPictureSide) {
            g.error(where,
                    "\"margin\" must be pixels (a whole number or [x, y], 0 or more) that keep the "
                    "picture within 4096");
            return false;
        }
        description->marginX = int(x), description->marginY = int(y);
    }
    const json_t* label = json_object_get(v, "label");
    if (label) {
        if (!json_is_string(label)) {
            g.error(where, "\"label\" must be a string");
            return false;
        }
        description->label = json_string_value(label);
    }
    return true;
}

// Gives "play" for "scenes/ui/play.png" and "a.b" for "a.b.png". Without a slash rfind returns
// npos, and npos + 1 wraps to 0, so the whole name is used. A name that starts with its only dot
// is kept whole.
std::string defaultLabel(const std::string& path) {
    std::string name = path.substr(path.rfind('/') + 1);
    size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// What a margin adds to a picture's stamp ("" without one, so older stamps hold).
std::string marginStamp(const PictureDescription& s) {
    if (!s.marginX && !s.marginY) return "";
    return " margin " + std::to_string(s.marginX) + "x" + std::to_string(s.marginY);
}

std::string pictureRecipe(const PictureDescription& s) {
    char buf[64];
    // Every field that shapes a placeholder goes into this text, so a change to one of them causes
    // a redraw. The label is appended outside the fixed buffer because its length is not limited.
    snprintf(buf, sizeof buf, "picture 1 %dx%d s%d #%02x%02x%02x%02x ", s.width, s.height,
             int(s.shape), s.rgba[0], s.rgba[1], s.rgba[2], s.rgba[3]);
    return buf + s.label + marginStamp(s);
}

// The drawing of width x height placed in the middle of a transparent picture
// that is larger by the margins.
std::vector<uint8_t> withMargin(const std::vector<uint8_t>& pixels,
                                const PictureDescription& s) {
    if (!s.marginX && !s.marginY) return pixels;
    const int w = s.width + 2 * s.marginX, h = s.height + 2 * s.marginY;
    // Zero bytes are transparent pixels, so only the drawing has to be copied in.
    std::vector<uint8_t> out(size_t(w) * h * 4, 0);
    // Copies row by row, because the rows of the two pictures differ in length. With a 100 x 60
    // drawing and margins of 8 and 4 the result is 116 x 68, and the first row lands at byte (4 *
    // 116 + 8) * 4 = 1888.
    for (int y = 0; y < s.height; ++y)
        std::copy_n(&pixels[size_t(y) * s.width * 4], size_t(s.width) * 4,
                    &out[(size_t(y + s.marginY) * w + s.marginX) * 4]);
    return out;
}

// The returned value is borrowed from the generator. When there is no recipe the result is null
// and *from is not touched.
const json_t* recipeFor(const Generator& g, const std::string& path, std::string* from) {
    auto& recipes = g.sections[int(Section::Recipes)];
    auto it = recipes.find(path);
    if (it == recipes.end()) return nullptr;
    *from = it->second.from;
    return it->second.value;
}

// Draws the picture from its recipe, or a labelled placeholder when it has none.
void writePicture(Generator& g, const std::string& path, const PictureDescription& description) {
    std::string from;
    const json_t* recipe = recipeFor(g, path, &from);
    // The two kinds of stamp start differently, so adding or removing a recipe makes the picture
    // again. The margin is included because it changes the PNG without being part of the recipe.
    std::string stamp = recipe ? "picture 2 " + std::to_string(description.width) + "x" +
                                     std::to_string(description.height) +
                                     marginStamp(description) + " " + dumpJson(recipe)
                               : pictureRecipe(description);
    // A picture of a sister changes with the sisters table.
    if (recipe && stamp.find("\"sister\"") != std::string::npos)
        stamp += " sisters " + dumpJson(g.sisters);
    // Counted before reuse is asked, so the summary gives all such placeholders in the content,
    // not just those drawn in this run.
    if (!recipe) ++g.placeholders;
    if (reuse(g, path, stamp)) return;
    std::vector<uint8_t> pixels;
    if (recipe) {
        std::string err;
        if (!drawRecipe(recipe, description.width, description.height, g.sisters, &pixels,
                        &err)) {
            g.error(from + ": recipe \"" + path + "\"", err);
            // reuse has already recorded the stamp; left in place it would claim that this output
            // was made from the failing recipe.
            g.stampNew.erase(path);
            return;
        }
    } else {
        pixels = drawPicture(description);
    }
    // The recipe or placeholder is drawn at the size without margins, and the margins are added
    // around it, so the encoded size has to include them too.
    std::string png = encodePng(withMargin(pixels, description),
                                description.width + 2 * description.marginX,
                                description.height + 2 * description.marginY);
    if (png.empty())
        g.error(path, "PNG encoding failed");
    else
        writeIfChanged(g, path, png);
}

// A sheet of cols x rows equal tiles, each drawn as the picture's shape and
// marked with its index in reading order ("tiles": [cols, rows]).
void writeTileSheet(Generator& g, const std::string& path, const PictureDescription& description,
                    int cols, int rows) {
    // The tile counts come in front of the placeholder text, so changing only the grid also makes
    // the sheet again.
    std::string recipe = "tiles " + std::to_string(cols) + "x" + std::to_string(rows) + " " +
                         pictureRecipe(description);
    if (reuse(g, path, recipe)) return;
    std::vector<uint8_t> sheet(size_t(description.width) * description.height * 4, 0);
    PictureDescription tile = description;
    // Integer division: a sheet of 130 x 64 with 4 x 2 tiles has tiles of 32 x 32, and the last 2
    // columns of pixels stay transparent. writePictures has checked that there are no more tiles
    // than pixels each way, so a tile is at least 1 x 1.
    tile.width = description.width / cols;
    tile.height = description.height / rows;
    for (int i = 0; i < cols * rows; ++i) {
        tile.label = std::to_string(i);
        std::vector<uint8_t> px = drawPicture(tile);
        // With 4 columns of 32 x 32 tiles, tile 5 sits in column 1 of row 1, at x 32 and y 32.
        int x0 = (i % cols) * tile.width, y0 = (i / cols) * tile.height;
        for (int y = 0; y < tile.height; ++y)
            std::copy_n(&px[size_t(y) * tile.width * 4], size_t(tile.width) * 4,
                        &sheet[((size_t(y0 + y) * description.width) + x0) * 4]);
    }
    std::string png = encodePng(sheet, description.width, description.height);
    if (png.empty())
        g.error(path, "PNG encoding failed");
    else
        writeIfChanged(g, path, png);
}

void writePictures(Generator& g, const std::map<std::string, PictureUse>& uses) {
    for (auto& [path, e] : g.sections[int(Section::Pictures)]) {
        // Settings are layered from weak to strong: the struct's own defaults, then label and
        // colour from the name, then the size a scene uses, then the description itself in
        // jsonToPicture.
        PictureDescription description;
        description.label = defaultLabel(path);
        colorFromName(path, description.rgba);
        // Without a size of its own, a picture takes the size of the node that shows it.
        auto use = uses.find(path);
        if (use != uses.end() && use->second.width)
            description.width = use->second.width, description.height = use->second.height;
        std::string where = e.from + ": picture \"" + path + "\"";
        if (!jsonToPicture(g, where, e.value, &description)) continue;
        // A tile sheet with a recipe is drawn whole by it.
        const json_t* tiles = json_object_get(e.value, "tiles");
        if (tiles && (description.marginX || description.marginY)) {
            g.error(where, "a sheet of \"tiles\" takes no \"margin\"");
            continue;
        }
        std::string recipeFrom;
        // recipeFrom is filled only because recipeFor asks for it; writePicture looks the recipe
        // up again.
        if (!tiles || recipeFor(g, path, &recipeFrom)) {
            writePicture(g, path, description);
            continue;
        }
        int cols = int(json_integer_value(json_array_get(tiles, 0)));
        int rows = int(json_integer_value(json_array_get(tiles, 1)));
        // Anything but an array gives size 0 and is refused here. Limiting the counts to the
        // picture's size keeps the tile width and height from becoming 0.
        if (json_array_size(tiles) != 2 || cols < 1 || rows < 1 || cols > description.width ||
            rows > description.height)
            g.error(where, "\"tiles\" must be [columns, rows] within the picture's size");
        else
            writeTileSheet(g, path, description, cols, rows);
    }
    // The second pass covers names that scenes or particles use but nothing describes. Described
    // names are skipped, including those found through a search folder, as they were made above or
    // belong to the files section.
    for (auto& [name, use] : uses) {
        if (described(g, name)) continue;
        if (!safeOutputPath(name)) {
            g.error("picture \"" + name + "\"", "named by a scene but not a plain relative path");
            continue;
        }
        PictureDescription description;
        description.width = use.width ? use.width : kDefaultPictureSide;
        description.height = use.height ? use.height : kDefaultPictureSide;
        description.label = defaultLabel(name);
        colorFromName(name, description.rgba);
        writePicture(g, name, description);
    }
}

// A recipe must belong to a picture or a sound that is made.
void checkRecipes(Generator& g, const std::map<std::string, PictureUse>& uses) {
    // Runs before anything is written, so a recipe with a misspelt path stops the run instead of
    // being silently ignored. A picture counts if it is described or if the second pass of
    // writePictures would make it.
    for (auto& [path, e] : g.sections[int(Section::Recipes)]) {
        bool picture = g.sections[int(Section::Pictures)].count(path) ||
                       (uses.count(path) && !described(g, path));
        bool sound = g.sections[int(Section::Sounds)].count(path) > 0;
        if (!picture && !sound)
            g.error(e.from + ": recipe \"" + path + "\"",
                    "no picture or sound of that name is described or shown by a scene");
        else if (picture && !json_is_array(e.value) && !json_is_object(e.value))
            g.error(e.from + ": recipe \"" + path + "\"",
                    "a picture's recipe must be a list of layers");
        else if (sound && !json_is_object(e.value))
            g.error(e.from + ": recipe \"" + path + "\"", "a sound's recipe must be an object");
    }
}

// What a sound is made from: a voice line, a synthesised effect, the music, or
// (without a recipe) a plain tone of the description's length and pitch.
struct SoundJob {
    std::string path, stamp;
    VoiceLine voice;  // spoken when its text is not empty
    std::string wav;  // made here, or by the speech synthesiser
    bool isWav = false;
    bool levelled = false;  // a voice, an effect or the music (not a plain tone)
    SoundKind kind = SoundKind::Effect;
};

// Fills in the job's stamp and, depending on the recipe, either the sentence to speak or a
// finished WAV. Speech itself is left to writeSounds, which collects all lines first. Returns
// false after reporting an error, and the sound is then left out.
bool soundFromRecipe(Generator& g, const std::string& path, const SoundDescription& description,
                     SoundJob* job) {
    std::string from;
    const json_t* recipe = recipeFor(g, path, &from);
    std::string where = from + ": recipe \"" + path + "\"";
    // No recipe leaves both wav and voice empty, which tells writeSounds to make the plain tone.
    // The container is part of the stamp along with length and pitch.
    if (!recipe) {
        char stamp[96];
        snprintf(stamp, sizeof stamp, "sound 1 %s %.6f %.6f", job->isWav ? "wav" : "mp3-64",
                 description.seconds, description.pitch);
        job->stamp = stamp;
        return true;
    }
    job->stamp = std::string("sound 2 ") + (job->isWav ? "wav " : "mp3-64 ") + dumpJson(recipe);
    const json_t* voice = json_object_get(recipe, "voice");
    const json_t* effect = json_object_get(recipe, "effect");
    const json_t* music = json_object_get(recipe, "music");
    // The first match wins in the order voice, effect, music. An empty sentence does not count as
    // a voice and falls through to the other kinds.
    if (json_is_string(voice) && json_string_length(voice) > 0) {
        job->voice.text = json_string_value(voice);
        job->levelled = true;
        job->kind = SoundKind::Voice;
        const json_t* pace = json_object_get(recipe, "pace");
        job->voice.pace = json_is_number(pace) ? json_number_value(pace) : kVoicePace;
        // A pace of the wrong type is an error rather than a reason to use the default; only a
        // missing pace gives kVoicePace.
        if (pace && (!json_is_number(pace) || job->voice.pace < 0.5 || job->voice.pace > 2)) {
            g.error(where, "a voice's \"pace\" is a number in 0.5 .. 2");
            return false;
        }
    } else if (json_is_string(effect)) {
        const json_t* seconds = json_object_get(recipe, "seconds");
        const json_t* pitch = json_object_get(recipe, "pitch");
        // The recipe's own length and pitch come first, then those of the sound's description,
        // where the pitch may in turn come from the name.
        double len = json_is_number(seconds) ? json_number_value(seconds) : description.seconds;
        double hz = json_is_number(pitch) ? json_number_value(pitch) : description.pitch;
        if (len < 0.02 || len > 30 || hz < 20 || hz > 8000) {
            g.error(where, "an effect lasts 0.02 .. 30 s at a pitch of 20 .. 8000 Hz");
            return false;
        }
        std::vector<float> samples;
        if (!synthEffect(json_string_value(effect), len, hz, &samples)) {
            g.error(where, std::string("unknown effect \"") + json_string_value(effect) + "\"");
            return false;
        }
        job->wav = wavFromSamples(samples);
        job->levelled = true;
    } else if (json_is_object(music)) {
        int bars = int(json_integer_value(json_object_get(music, "bars")));
        double bpm = json_number_value(json_object_get(music, "bpm"));
        // A missing or mistyped member reads as 0 and so falls outside these ranges.
        if (bars < 1 || bars > 64 || bpm < 40 || bpm > 240) {
            g.error(where, "\"music\" needs \"bars\" 1 .. 64 and \"bpm\" 40 .. 240");
            return false;
        }
        job->wav = wavFromSamples(synthMusic(bars, bpm));
        job->levelled = true;
        job->kind = SoundKind::Music;
    } else {
        g.error(where, "a sound's recipe needs \"voice\" (a sentence), \"effect\" or \"music\"");
        return false;
    }
    return true;
}

// Works in passes: decide per sound what is needed, speak all voices, write WAVs and collect the
// rest for MP3, then encode and write those. Sounds that can be reused drop out in the first pass
// and never reach the speech or encoding steps.
void writeSounds(Generator& g) {
    std::vector<SoundJob> jobs;
    for (auto& [path, e] : g.sections[int(Section::Sounds)]) {
        std::string where = e.from + ": sound \"" + path + "\"";
        if (!json_is_object(e.value)) {
            g.error(where, "a sound must be an object");
            continue;
        }
        SoundDescription description;
        // A default only; an explicit "pitch" below replaces it.
        description.pitch = pitchFromName(path);
        const json_t* seconds = json_object_get(e.value, "seconds");
        const json_t* pitch = json_object_get(e.value, "pitch");
        if ((seconds && !json_is_number(seconds)) || (pitch && !json_is_number(pitch))) {
            g.error(where, "\"seconds\" and \"pitch\" must be numbers");
            continue;
        }
        if (seconds) description.seconds = json_number_value(seconds);
        if (pitch) description.pitch = json_number_value(pitch);
        SoundJob job;
        job.path = path;
        // Each path that does not end in .wav is encoded as MP3, whatever its extension.
        job.isWav = path.size() > 4 && path.compare(path.size() - 4, 4, ".wav") == 0;
        if (!soundFromRecipe(g, path, description, &job)) continue;
        if (reuse(g, path, job.stamp)) continue;
        // Neither a finished WAV nor a sentence means there was no recipe, so the plain tone is
        // made here.
        if (job.wav.empty() && job.voice.text.empty()) job.wav = makeWav(description);
        jobs.push_back(std::move(job));
    }
    // Voices first, all at once, then every MP3 in one batch of encodes.
    std::vector<VoiceLine> lines;
    std::vector<std::string> spoken;
    for (const SoundJob& job : jobs)
        if (!job.voice.text.empty()) lines.push_back(job.voice);
    std::string err;
    // Without speech the pass stops before any sound is written, also those that need no voice.
    // The error makes main fail the run.
    if (!lines.empty() && !speak(lines, &spoken, &err)) {
        g.error("sounds", err);
        return;
    }
    // spoken holds results in the order of lines, and lines was filled by walking jobs with the
    // same test as below. next may therefore advance only for jobs with a sentence; changing one
    // test without the other would give sounds the wrong voice.
    size_t next = 0;
    std::vector<Mp3Job> mp3s;
    std::vector<std::string> mp3Paths;
    for (SoundJob& job : jobs) {
        if (!job.voice.text.empty()) job.wav = spoken[next++];
        if (job.isWav) {
            writeIfChanged(g, job.path, job.wav);
        } else {
            Mp3Job mp3;
            mp3.wav = job.wav;
            mp3.levelled = job.levelled;
            mp3.kind = job.kind;
            // Music is the only kind marked as looping; voices, effects and plain tones play once.
            mp3.loops = job.kind == SoundKind::Music;
            mp3s.push_back(mp3);
            mp3Paths.push_back(job.path);
        }
    }
    if (mp3s.empty()) return;
    // A failure is reported but the loop still runs, because each job has its own ok flag and
    // those that succeeded can be written. mp3Paths runs parallel to mp3s, so index i means the
    // same sound in both.
    if (!encodeMp3(mp3s, &err)) g.error("sounds", err);
    for (size_t i = 0; i < mp3s.size(); ++i) {
        if (mp3s[i].ok)
            writeIfChanged(g, mp3Paths[i], mp3s[i].mp3);
        else
            g.stampNew.erase(mp3Paths[i]);
    }
}

void writeJsonSection(Generator& g, Section section) {
    for (auto& [path, e] : g.sections[int(section)]) {
        // The entry may not be changed in place, so "format" is added to a copy. A description
        // that gives its own "format" keeps it; otherwise {"root":{}} is written as
        // {"format":1,"root":{}}.
        json_t* copy = json_deep_copy(e.value);
        if (json_is_object(copy) && !json_object_get(copy, "format"))
            json_object_set_new(copy, "format", json_integer(1));
        writeIfChanged(g, path, dumpJson(copy));
        json_decref(copy);
    }
}

void writeFiles(Generator& g) {
    for (auto& [path, e] : g.sections[int(Section::Files)]) {
        if (!json_is_string(e.value)) {
            g.error(e.from + ": file \"" + path + "\"", "the text of a file must be a string");
            continue;
        }
        // The text is written exactly as described, with no line break added at the end.
        writeIfChanged(g, path,
                       std::string(json_string_value(e.value), json_string_length(e.value)));
    }
}

// Identifies this build of the generator (a hash of its own program file), so a
// changed drawing or synthesis routine makes everything again.
std::string generatorId() {
    std::string bytes;
    // On Linux this link leads to the running program's file. Where it cannot be read, the id is a
    // fixed word and no longer tells builds apart.
    if (!readFileBytes("/proc/self/exe", &bytes)) return "unknown";
    uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    char text[24];
    snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// Stored among the output paths in the stamp maps, but it names the generator's id rather than an
// output.
const char* const kGeneratorKey = "(generator)";

void readStamp(Generator& g) {
    g.stampNew[kGeneratorKey] = generatorId();
    // A missing or unreadable stamp gives null, which jansson's iteration and json_decref accept.
    // stampOld then stays empty and everything is made again.
    json_t* stamp = json_load_file((g.out + "/" + kStampName).c_str(), 0, nullptr);
    const char* key;
    json_t* value;
    json_object_foreach(stamp, key, value) {
        if (json_is_string(value)) g.stampOld[key] = json_string_value(value);
    }
    json_decref(stamp);
    // Indexing creates an empty id when the old stamp has none, so that case also counts as a
    // different generator. Clearing the map makes each reuse call fail, which forces a full
    // rebuild of pictures and sounds.
    if (g.stampOld[kGeneratorKey] != g.stampNew[kGeneratorKey]) g.stampOld.clear();
}

// Writes the list of outputs with their sizes and removes outputs of an earlier
// run that nothing describes any more.
void writeManifest(Generator& g) {
    // The previous manifest has to be read before it is replaced below, as it is the record of
    // which files an earlier run made. Files in the output folder that it does not list are left
    // alone.
    json_t* old = json_load_file((g.out + "/" + kManifestName).c_str(), 0, nullptr);
    size_t i;
    json_t* item;
    json_array_foreach(json_object_get(old, "files"), i, item) {
        const char* path = json_string_value(json_object_get(item, "path"));
        // The path comes from a file on disk, so it is checked again before it is joined to the
        // output folder and deleted.
        if (path && safeOutputPath(path) && !g.generated.count(path))
            remove((g.out + "/" + path).c_str());
    }
    json_decref(old);

    json_t* files = json_array();
    for (auto& [path, bytes] : g.generated) {
        json_array_append_new(
            files, json_pack("{s:s, s:I}", "path", path.c_str(), "size", json_int_t(bytes.size())));
    }
    // "o" hands the files array over to the manifest, so releasing the manifest releases both;
    // "s:i" and "s:I" differ in integer width, and the sizes need the wider one.
    json_t* manifest = json_pack("{s:i, s:o}", "format", 1, "files", files);
    std::string text = dumpJson(manifest);
    json_decref(manifest);

    json_t* stamp = json_object();
    for (auto& [path, recipe] : g.stampNew)
        json_object_set_new(stamp, path.c_str(), json_string(recipe.c_str()));
    std::string stampText = dumpJson(stamp);
    json_decref(stamp);

    // Both texts were built before these calls add their own names to g.generated, so neither the
    // stamp nor the manifest is listed in the manifest.
    writeIfChanged(g, kStampName, stampText);
    writeIfChanged(g, kManifestName, text);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s RESOURCES-DIR OUT-DIR\n", argv[0]);
        return 2;
    }
    Generator g;
    g.resources = argv[1];
    g.out = argv[2];
    for (const std::string& rel : listDescriptions(g)) readDescription(g, rel);
    std::map<std::string, PictureUse> uses;
    // The map is walked in path order, so the scene that decides a picture's size is the same on
    // each run with the same input.
    for (auto& [path, e] : g.sections[int(Section::Scenes)]) checkScene(g, path, e, uses);
    for (auto& [path, e] : g.sections[int(Section::Particles)]) {
        if (!json_is_object(e.value)) {
            g.error(e.from + ": particles \"" + path + "\"", "a particle file must be an object");
            continue;
        }
        // A particle texture must exist like a node's picture, but it brings no size.
        notePicture(uses, json_string_value(json_object_get(e.value, "texture")), nullptr);
    }
    checkRecipes(g, uses);
    // All descriptions are checked by now and the output folder has not been touched, so a bad
    // description leaves the earlier content as it was.
    if (g.errors) {
        fprintf(stderr, "mp_contentgen: %d error(s) in the descriptions, no content written\n",
                g.errors);
        return 1;
    }

    std::error_code ec;
    fs::create_directories(g.out, ec);
    // The error code is not looked at here; writeIfChanged creates parent folders again and
    // reports files it cannot write.
    for (const char* folder : kFolders) fs::create_directories(g.out + "/" + folder, ec);
    // Must come before pictures and sounds are written, because reuse compares against the old
    // stamps loaded here.
    readStamp(g);
    writeJsonSection(g, Section::Scenes);
    writeJsonSection(g, Section::Particles);
    writeFiles(g);
    writePictures(g, uses);
    writeSounds(g);
    // Leaves before writeManifest, so after an error the old manifest and stamp stay in place and
    // no stale output is removed. Files written up to this point remain.
    if (g.errors) {
        fprintf(stderr, "mp_contentgen: %d error(s)\n", g.errors);
        return 1;
    }
    size_t total = 0;
    for (auto& [path, bytes] : g.generated) total += bytes.size();
    // Must follow all the writers: each earlier output missing from g.generated at this point is
    // deleted.
    writeManifest(g);
    printf("mp_contentgen: %zu files, %zu bytes, %d rewritten, %d placeholders\n",
           g.generated.size(), total, g.written, g.placeholders);
    return 0;
}
