// The card reader's line grammar, number forms and ID texts, as tables.
#include "devices/CCardReader.h"
#include "devices/CardText.h"
#include "devices/DeviceTags.h"

#include <gtest/gtest.h>

namespace {

struct NumberCase {
    const char* text;
    std::uint64_t value;
};

TEST(CardNumber, ParsesBothForms) {
    const NumberCase cases[] = {
        {"018,34567", (18u << 16) | 34567u},
        {"123,45678", (123u << 16) | (45678u & 0xFFFF)},
        {"7,42", (7u << 16) | 42u},
        {"1,70000", (1u << 16) | (70000u & 0xFFFF)},  // the number keeps 16 bits
        {"300,1", 300u << 16 | 1u},                   // a facility above 255 reaches bit 24
        {" 18,abc", 18u << 16},                       // no digits read as 0
        {"x,5", 5},
        {"04A1B2C3", 0x04A1B2C3},
        {"0012", 0x12},
        {"0x1f", 0x1F},
        {"  +Ab", 0xAB},
        {"12G4", 0x12},  // reading stops at the first other character
        {"-1", 0xFFFFFFFFFFFFFFFFull},
        {"FFFFFFFFFFFFFFFFFF", 0x7FFFFFFFFFFFFFFFull},  // overflow saturates
        {"-FFFFFFFFFFFFFFFFFF", 0x8000000000000000ull},
        {",123", 0},  // a leading comma is no facility,number form
        {"", 0},
        {"zz", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseCardNumber(c.text), c.value) << c.text;
}

TEST(CardNumber, EmMarineLine) {
    const NumberCase cases[] = {
        {"Em-Marine[0012] 018,34567", 0x12128707},
        {"Em-Marine[0012] 018,3456", 0x12000000},  // fewer than 5 characters after the comma
        {"Em-Marine[0012] 018,", 0x12000000},
        {"Em-Marine 018,34567", 0x128707},        // no brackets: no high part
        {"Em-Marine]0012[ 018,34567", 0x128707},  // ']' before '[' reads as empty
        {"Em-Marine[0012]", 0x12000000},
        {"Em-Marine", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(EmMarineValue(c.text), c.value) << c.text;
}

TEST(CardNumber, MifareLine) {
    const NumberCase cases[] = {
        {"Mifare[04A1B2C3]", 0x04A1B2C3},
        {"Mifare[123,45678]", (123u << 16) | (45678u & 0xFFFF)},
        {"Mifare 04A1B2C3", 0},
        {"Mifare[]", 0},
        {"Mifare]04[", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(MifareValue(c.text), c.value) << c.text;
}

struct ScanCase {
    const char* name;
    std::string text;
    bool hold;
    std::uint64_t cardId;
    std::size_t consumed;
    std::size_t heldBack;
};

TEST(CardTextScan, Table) {
    const std::string worked = "Em-Marine[0012] 018,34567\r\n";
    const ScanCase cases[] = {
        {"no card is not consumed", "No card\r\n", true, 0, 0, 0},
        {"worked example", worked, true, 0x12128707, worked.size(), 0},
        {"two card lines: the second wins, both go", "Mifare[01]\r\nMifare[02]\r\n", true, 2, 24, 0},
        {"the last card line wins even at 0", "Mifare[04]\r\nMifare[]\r\n", true, 0, 0, 0},
        {"a malformed card line", "Em-Marine garbage\r\n", true, 0, 0, 0},
        {"markers are case-sensitive", "mifare[04]\r\nEM-MARINE[01] 001,00001\r\n", true, 0, 0, 0},
        {"a marker anywhere in the line", "id: Mifare[0A] ok\r\n", true, 0xA, 19, 0},
        {"single LF: the next line keeps its first character", "Mifare[0A]\nNext", true, 0xA, 11, 4},
        {"runs of endings are consumed whole", "Mifare[0A]\r\n\r\n\nrest\r\n", true, 0xA, 15, 0},
        {"consumed through the last recognised line", "Mifare[0A]\r\nNo card\r\nother\r\n", true, 0xA, 21, 0},
        {"a split card line is held back", "No card\r\nEm-Marine[0012] 018,345", true, 0, 0, 23},
        {"an unterminated line taken whole", "Em-Marine[0012] 018,34567", false, 0x12128707, 25, 0},
        {"a complete line before a held one", "Mifare[0B]\r\nMifare[0", true, 0xB, 12, 8},
        {"empty", "", true, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const CardTextScan scan = ScanCardText(c.text, c.hold);
        EXPECT_EQ(scan.cardId, c.cardId) << c.name;
        EXPECT_EQ(scan.consumed, c.consumed) << c.name;
        EXPECT_EQ(scan.heldBack, c.heldBack) << c.name;
    }
}

TEST(CardTextBound, DropsOldestLinesWithoutCards) {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += "No card\r\n";
    text += "Mifare[04]\r\nMifare[]\r\n";
    for (int i = 0; i < 1000; ++i) text += "No card " + std::to_string(i) + "\r\n";
    text += "Em-Marine[0012] 018,34";
    BoundCardText(text, 4096);
    EXPECT_LE(text.size(), 4096u);
    // The card lines and the newest lines stay, so the next scan answers as before.
    EXPECT_NE(text.find("Mifare[04]\r\nMifare[]\r\n"), std::string::npos);
    EXPECT_NE(text.find("No card 999\r\nEm-Marine[0012] 018,34"), std::string::npos);
    EXPECT_EQ(text.find("No card 0\r\n"), std::string::npos);
    EXPECT_EQ(ScanCardText(text, true).cardId, 0u);
}

TEST(CardTextBound, KeepsTextBelowTheLimit) {
    std::string text = "No card\r\nMifare[]\r\n";
    const std::string before = text;
    BoundCardText(text, 4096);
    EXPECT_EQ(text, before);
}

TEST(CardTextBound, HoldsEvenWithoutLineEndings) {
    std::string text(10000, 'x');
    BoundCardText(text, 4096);
    EXPECT_EQ(text.size(), 4096u);
    std::string cards;
    for (int i = 0; i < 1000; ++i) cards += "Mifare[]\r\n";
    BoundCardText(cards, 4096);
    EXPECT_LE(cards.size(), 4096u);
}

// Found by the fuzzing tool: a card line followed by an endless line without line endings
// lost the card line to the bound, so the next scan found no card.
TEST(CardTextBound, KeepsTheNewestCardLineBesideAnEndlessLine) {
    const std::string cards = "Mifare[01]\n\rMifare[02]\r\n";
    for (const size_t tail : {size_t{5000}, size_t{4096 - 1}, size_t{100000}}) {
        std::string text = std::string(300, 'x') + "\r\n" + cards + std::string(tail, 'x');
        BoundCardText(text, 4096);
        EXPECT_EQ(text.size(), 4096u) << tail;
        EXPECT_EQ(text.rfind("Mifare[02]\r\n", 0), 0u) << tail;
        EXPECT_EQ(ScanCardText(text, true).cardId, 2u) << tail;
    }
    // A card line longer than the limit cannot stay whole: the text's front goes.
    std::string text = "Mifare[03]" + std::string(5000, ' ') + "\r\n" + std::string(5000, 'x');
    BoundCardText(text, 4096);
    EXPECT_EQ(text, std::string(4096, 'x'));
}

TEST(CardIdText, BothForms) {
    struct Case {
        std::uint64_t id;
        const wchar_t* hex;
        const wchar_t* pair;
    };
    const Case cases[] = {
        {0x12128707, L"0000000012128707", L"018,34567"},
        {0x04A1B2C3, L"0000000004A1B2C3", L"161,45763"},
        {(7u << 16) | 42u, L"000000000007002A", L"007,00042"},
        {0, L"0000000000000000", L"000,00000"},
        {0xFFFFFFFFFFFFFFFFull, L"FFFFFFFFFFFFFFFF", L"255,65535"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CCardReader::FormatCardHex(c.id), c.hex);
        EXPECT_EQ(CCardReader::FormatCardPair(c.id), c.pair);
    }
}

TEST(DeviceTag, OnlyATagBeginningWithTheReaderTag) {
    EXPECT_EQ(ProductCodeOfTag(L"KRVRFID"), 84);
    EXPECT_EQ(ProductCodeOfTag(L"KRVRFID-USB v2"), 84);
    EXPECT_EQ(ProductCodeOfTag(L"USB KRVRFID"), 0);
    EXPECT_EQ(ProductCodeOfTag(L"krvrfid"), 0);
    EXPECT_EQ(ProductCodeOfTag(L"KRVRFI"), 0);
    EXPECT_EQ(ProductCodeOfTag(L""), 0);
}

}  // namespace
