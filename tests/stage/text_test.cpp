/*
 * Checks labels drawn through the DrawingTest fixture. TTF labels measure their text and wrap
 * within set dimensions, and a missing font or picture falls back without failing. Character-map
 * labels take their size from fixed cells, and LabelTTF acts as a Label centred on top that
 * accepts a bare font name without logging. Sizes are compared with one another or checked against
 * bounds rather than exact glyph metrics. Drawn results are read back with render and pixelAt.
 */
#include <gtest/gtest.h>

#include "drawing_fixture.h"
#include "platform/stage/internal/text_layout.h"
#include "platform/stage/label.h"
#include "platform/stage/log.h"

using namespace stage;

TEST_F(DrawingTest, LabelMeasuresItsTextAndBreaksLinesWithinItsWidth)
{
    Label* label = Label::createWithTTF("Hello", kFallbackFontPath, 20);
    ASSERT_NE(label, nullptr);
    const Size oneWord = label->getContentSize();
    // Only lower bounds are checked, since exact glyph sizes depend on the font loaded.
    EXPECT_GT(oneWord.width, 20);
    EXPECT_GT(oneWord.height, 15);
    label->setString("Hello Hello");
    // Two words and a space must be wider than 1.8 single words; this does not demand exactly
    // twice the width.
    EXPECT_GT(label->getContentSize().width, oneWord.width * 1.8f);
    EXPECT_EQ(label->getStringNumLines(), 1);

    // A width of 1.5 words fits "Hello" but not "Hello Hello", so the text wraps; a height of 0
    // lets the text set the height, here two lines.
    label->setDimensions(oneWord.width * 1.5f, 0);  // room for one word a line
    EXPECT_EQ(label->getStringNumLines(), 2);
    EXPECT_EQ(label->getContentSize().width, oneWord.width * 1.5f);
    EXPECT_EQ(label->getContentSize().height, oneWord.height * 2);

    label->setString("第一行\n第二行很长很长很长很长很长");
    EXPECT_GE(label->getStringNumLines(), 3);  // the new line, then CJK breaks anywhere
    label->setDimensions(300, 200);
    // With both dimensions set, the content size is exactly those dimensions, whatever the text
    // needs.
    EXPECT_EQ(label->getContentSize(), Size(300, 200));
}

TEST_F(DrawingTest, LabelWithAMissingFontFallsBackAndCharMapsMeasureByItems)
{
    // The font file does not exist, yet a label is made and still has a width.
    Label* label = Label::createWithTTF("abc", "passport/fonts/NoSuchFont.ttf", 24);
    ASSERT_NE(label, nullptr);
    EXPECT_GT(label->getContentSize().width, 0);
    // The description quotes the label's string.
    EXPECT_NE(label->getDescription().find("\"abc\""), std::string::npos);

    const std::string digits =
        writePicture("digits.png", 100, 14, Color4B{255, 255, 255, 255}, Color4B{255, 255, 255, 255});
    // Each item is a 10x14 cell of the picture, and the first cell stands for '0'.
    Label* number = Label::createWithCharMap(digits, 10, 14, '0');
    ASSERT_NE(number, nullptr);
    number->setString("2024");
    // Four characters at 10 wide each give 40x14.
    EXPECT_EQ(number->getContentSize(), Size(40, 14));
    // An item width of 0 is rejected with nullptr.
    EXPECT_EQ(Label::createWithCharMap(digits, 0, 14, '0'), nullptr);
    // A missing picture keeps the label's size: a labelled box stands in for the digits.
    Label* placeholder = Label::createWithCharMap((folder / "none.png").string(), 10, 14, '0');
    ASSERT_NE(placeholder, nullptr);
    placeholder->setString("321");
    EXPECT_EQ(placeholder->getContentSize(), Size(30, 14));
    EXPECT_NE(placeholder->getDescription().find("(placeholder)"), std::string::npos);
    placeholder->setPosition(100, 50);
    scene->addChild(placeholder);
    render();
    // The placeholder box is drawn at the label's position, so the pixel there has some red.
    EXPECT_GT(pixelAt(100, 50).r, 60);
}

TEST_F(DrawingTest, GeneratedDigitPicturesDrawDigitsInTheirCells)
{
    // The time-signature digits: cells of 24x30, dark ink (drawn on the staff's paper).
    Label* number =
        Label::createWithCharMap(std::string(KV_BUILD_DIR) + "/res/Piano/num_staff_big.png", 24, 30, '0');
    ASSERT_NE(number, nullptr);
    number->setString("18");
    number->setPosition(100, 50);  // cells 76..100 and 100..124
    scene->addChild(number);
    render();
    int inked[2] = {0, 0};
    for (int cell = 0; cell < 2; ++cell) {
        // Rows 35 to 64 cover the 30-pixel-high cells around y 50.
        for (int y = 35; y < 65; ++y) {
            for (int x = 76 + cell * 24; x < 100 + cell * 24; ++x)
                inked[cell] += pixelAt(x, y).b > 40 ? 1 : 0;
        }
    }
    EXPECT_GT(inked[0], 20);
    EXPECT_GT(inked[1], inked[0]);  // an eight has more ink than a one
}

TEST_F(DrawingTest, LabelTTFIsALabelCentredOnTopAndTakesFontNamesQuietly)
{
    std::vector<std::string> lines;
    // The log sink is swapped to catch any message about the bare font name, then restored so
    // later output goes to the previous sink.
    const auto previous = setLogSink([&lines](const std::string& line) { lines.push_back(line); });
    LabelTTF* label = LabelTTF::create("Wide text", "Arial", 24);
    setLogSink(previous);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(lines.empty());
    // The size equals that of a Label made with the fallback font, so "Arial" measures like that
    // font.
    EXPECT_EQ(label->getContentSize(),
              Label::createWithTTF("Wide text", kFallbackFontPath, 24)->getContentSize());
    EXPECT_EQ(label->getHorizontalAlignment(), TextHAlignment::CENTER);
    EXPECT_EQ(label->getVerticalAlignment(), TextVAlignment::TOP);
    // An empty string gives zero width.
    EXPECT_EQ(LabelTTF::create("", "Arial", 24)->getContentSize().width, 0);
}
