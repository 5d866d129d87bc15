// Both promotion rule grammars, case by case.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <string>

#include "game/promotion/promotion_rules.h"

namespace {

using Ids = std::array<std::string, 4>;

TEST(StartRules, FieldsByPosition) {
    struct Case {
        const char* name;
        std::string text;
        bool a, b;
        std::string useCase, load, show;
        // The last id of the list always goes to the fourth place, and up to three others fill the
        // places from the left: "a,b,c" gives a, b, empty, c, and a list of six keeps a, b, c and
        // f.
        Ids ids;
        std::string newImage, adId, adImage;
        // Counts the pieces between bars, including those beyond the ninth that are not read; an
        // empty text is one empty piece.
        int fields;
    };
    // Also the base of the case with eleven fields, which appends two more and expects the same
    // values.
    const std::string full =
        "A=on|B=on|useCase=3|load=7|show=2|apps=p.one,p.two,p.three,p.four|"
        "thumb=http://h/new.png|ad=p.ad|adImg=http://h/ad.png";
    const Case cases[] = {
        {"full",
         full,
         true,
         true,
         "3",
         "7",
         "2",
         {"p.one", "p.two", "p.three", "p.four"},
         "http://h/new.png",
         "p.ad",
         "http://h/ad.png",
         9},
        {"only the exact value on switches",
         "A=ON|B=on |3|4|5|a,b,c,d|||",
         false,
         false,
         "3",
         "4",
         "5",
         {"a", "b", "c", "d"},
         "",
         "",
         "",
         9},
        {"value after the last =",
         "x=y=on|=off|a=b=1|==2|3|k=a,b,c,d|u=|v=w=|z",
         true,
         false,
         "1",
         "2",
         "3",
         {"a", "b", "c", "d"},
         "",
         "",
         "z",
         9},
        {"three ids leave id 3 empty",
         "on|on|1|2|3|a,b,c|||",
         true,
         true,
         "1",
         "2",
         "3",
         {"a", "b", "", "c"},
         "",
         "",
         "",
         9},
        {"one id is id 4",
         "|||||solo|||",
         false,
         false,
         "",
         "",
         "",
         {"", "", "", "solo"},
         "",
         "",
         "",
         9},
        {"longer list keeps three and the last",
         "|||||a,b,c,d,e,f|||",
         false,
         false,
         "",
         "",
         "",
         {"a", "b", "c", "f"},
         "",
         "",
         "",
         9},
        {"spaces belong to the ids",
         "|||||a , b,c ,d|||",
         false,
         false,
         "",
         "",
         "",
         {"a ", " b", "c ", "d"},
         "",
         "",
         "",
         9},
        {"more than nine fields: the first nine",
         full + "|extra=1|more=on",
         true,
         true,
         "3",
         "7",
         "2",
         {"p.one", "p.two", "p.three", "p.four"},
         "http://h/new.png",
         "p.ad",
         "http://h/ad.png",
         11},
        {"fewer than nine fields",
         "A=on|B=off|c=5",
         true,
         false,
         "5",
         "",
         "",
         {"", "", "", ""},
         "",
         "",
         "",
         3},
        {"empty", "", false, false, "", "", "", {"", "", "", ""}, "", "", "", 1},
        {"a | in a value shifts the rest",
         "on|on|1|2|3|a,b,c,d|http://h/a|b.png|id|img",
         true,
         true,
         "1",
         "2",
         "3",
         {"a", "b", "c", "d"},
         "http://h/a",
         "b.png",
         "id",
         10},
        {"non-ASCII text is kept as it is",
         "on|on|1|2|3|\xc3\xa9,b,c,d|\xe2\x82\xac||",
         true,
         true,
         "1",
         "2",
         "3",
         {"\xc3\xa9", "b", "c", "d"},
         "\xe2\x82\xac",
         "",
         "",
         9},
        {"a line break after the last field stays in it",
         "on|on|1|2|3|a,b,c,d|||img\n",
         true,
         true,
         "1",
         "2",
         "3",
         {"a", "b", "c", "d"},
         "",
         "",
         "img\n",
         9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartRules r = parseStartRules(c.text);
        // A switch is on only for exactly "on"; "ON" and "on " with a trailing space both leave it
        // off.
        EXPECT_EQ(r.panelSwitchA, c.a);
        EXPECT_EQ(r.panelSwitchB, c.b);
        // The numeric fields are kept as text here; ruleInteger() is tested separately for turning
        // such text into a number.
        EXPECT_EQ(r.useCase, c.useCase);
        EXPECT_EQ(r.load, c.load);
        EXPECT_EQ(r.show, c.show);
        EXPECT_EQ(r.newAppIds, c.ids);
        EXPECT_EQ(r.newImageUrl, c.newImage);
        EXPECT_EQ(r.adStoreId, c.adId);
        EXPECT_EQ(r.adImageUrl, c.adImage);
        EXPECT_EQ(r.fieldCount, c.fields);
    }
}

// Reading stops at the first character that is not a digit, and a text that starts with none gives
// 0. Unlike atoi, it skips no leading space and takes no sign, so " 4" and "+2" are 0 as well. A
// number too large for int becomes INT_MAX.
TEST(StartRules, IntegersAreLeadingDigits) {
    const struct {
        const char* text;
        int value;
    } cases[] = {{"7", 7},
                 {"12s", 12},
                 {"", 0},
                 {"x3", 0},
                 {" 4", 0},
                 {"-2", 0},
                 {"+2", 0},
                 {"007", 7},
                 {"2147483647", INT_MAX},
                 {"99999999999999999999", INT_MAX}};
    for (const auto& c : cases) EXPECT_EQ(ruleInteger(c.text), c.value) << c.text;
}

// The results follow from cutting the whole text at commas before looking for markers. The first
// piece gives its id after the last <ids>, the second and third are taken as they are, and the
// fourth holds both the last id and the picture. With five ids the fourth piece is just "d",
// without </ids> or <img>, so id and picture are empty; with three, the third piece keeps the
// markers and the rest of the text.
TEST(ExitRules, IdsAndPicture) {
    struct Case {
        const char* name;
        std::string text;
        Ids ids;
        // Empty unless the closing </img> lies in the same piece, which is why a comma in the
        // address loses the picture but not the ids.
        std::string image;
    };
    const Case cases[] = {
        {"plain",
         "<ids>a,b,c,d</ids><img>http://h/exit.png</img>",
         {"a", "b", "c", "d"},
         "http://h/exit.png"},
        {"line breaks and spaces outside the markers",
         "  \n<ids>a,b,c,d</ids> \n <img>http://h/e.png</img>\n",
         {"a", "b", "c", "d"},
         "http://h/e.png"},
        {"spaces inside the list belong to the ids",
         "<ids> a, b ,c,d </ids><img>u</img>",
         {" a", " b ", "c", "d "},
         "u"},
        {"the last <ids> opens the list",
         "<ids>x<ids>a,b,c,d</ids><img>u</img>",
         {"a", "b", "c", "d"},
         "u"},
        {"the last <img> opens the address",
         "<ids>a,b,c,d</ids><img>x<img>u</img>",
         {"a", "b", "c", "d"},
         "u"},
        {"five ids leave id 3 and the picture empty",
         "<ids>a,b,c,d,e</ids><img>u</img>",
         {"a", "b", "c", ""},
         ""},
        {"three ids", "<ids>a,b,c</ids><img>u</img>", {"a", "b", "c</ids><img>u</img>", ""}, ""},
        {"no closing </img>", "<ids>a,b,c,d</ids><img>http://h/e.png", {"a", "b", "c", "d"}, ""},
        {"no markers at all", "a,b,c,d", {"", "b", "c", ""}, ""},
        {"empty", "", {"", "", "", ""}, ""},
        {"a , in the address cuts it off",
         "<ids>a,b,c,d</ids><img>http://h/a,b.png</img>",
         {"a", "b", "c", "d"},
         ""},
        {"NULL marker", "NULL", {"", "", "", ""}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExitRules r = parseExitRules(c.text);
        EXPECT_EQ(r.ids, c.ids);
        EXPECT_EQ(r.imageUrl, c.image);
    }
}

}  // namespace
