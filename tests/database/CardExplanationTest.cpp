// The administrator's "why is this card not found?" command: one finding per index record
// that carries the card, told from the terminal's own lookup.
#include "admin/indexer/CardExplanation.h"

#include "framework/Handles.h"
#include "storage/FolderListing.h"
#include "tests/database/CardIndexFiles.h"
#include "tests/database/LookupFixtures.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestProcess.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

using Verdict = CardExplanation::Verdict;

bool Mentions(const CardExplanation& explanation, const std::wstring& text) {
    for (const auto& line : explanation.lines)
        if (line.find(text) != std::wstring::npos) return true;
    return false;
}

std::string Lines(const CardExplanation& explanation) {
    std::string all;
    for (const auto& line : explanation.lines) all += WideToUtf8(line) + "\n";
    return all;
}

class CardExplanationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WritePatientProfile(db_ / L"Цех\\Иванов", {{L"Name", L"Иванов"}, {L"RFID", L"012,34567"}}));
        ASSERT_TRUE(WritePatientProfile(db_ / L"Цех\\Петров", {{L"Name", L"Петров"}, {L"RFID", L"99"}}));
        ASSERT_TRUE(
            WriteCardIndexFile(db_ / L"database.$id", BuildCardIndexFile({{1, 0, 0x5555, L"Цех", L"Цех"},
                                                                          {2, 1, 0xC8707, L"Цех\\Иванов", L"Иванов"},
                                                                          {2, 2, 0x77, L"Цех\\Петров", L"Петров"},
                                                                          {2, 3, 0x88, L"Цех\\Сидоров", L"Сидоров"}})));
    }
    CardExplanation Explain(const std::wstring& card) { return ExplainCard(db_.path(), card, temp_.path()); }

    TestFolder db_{L"explaindb"};
    TestFolder temp_{L"explaintemp"};
};

TEST_F(CardExplanationTest, EachReasonInTurn) {
    const struct {
        const wchar_t* card;
        Verdict verdict;
        const wchar_t* finding;
    } cases[] = {
        {L"012,34567", Verdict::Found, L"Found: \"Цех\\Иванов\""},
        {L"00000000000C8707", Verdict::Found, L"Found: \"Цех\\Иванов\""},
        {L"123456", Verdict::NotFound, L"Not in the card index"},
        {L"5555", Verdict::NotFound, L"under kind 1"},
        {L"77", Verdict::NotFound, L"RFID is another card, 0000000000000099"},
        {L"88", Verdict::NotFound, L"patient.profile is missing or cannot be read"},
        {L"карта", Verdict::BadCard, L"Not a card number"},
        {L"0", Verdict::BadCard, L"Not a card number"},
    };
    for (const auto& c : cases) {
        const CardExplanation explanation = Explain(c.card);
        EXPECT_EQ(explanation.verdict, c.verdict) << WideToUtf8(c.card) << "\n" << Lines(explanation);
        EXPECT_TRUE(Mentions(explanation, c.finding)) << WideToUtf8(c.card) << "\n" << Lines(explanation);
    }
    EXPECT_EQ(Explain(L"12,34567").folder, db_ / L"Цех\\Иванов");
}

TEST_F(CardExplanationTest, TheDatabasesOwnFileIsOnlyCopied) {
    // A database index held for writing by its program cannot be copied: told so, and the
    // temporary copy's folder is gone afterwards either way.
    {
        fw::UniqueFile held(
            ::CreateFileW((db_ / L"database.$id").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);
        const CardExplanation explanation = Explain(L"12,34567");
        EXPECT_EQ(explanation.verdict, Verdict::NoCardIndex);
        EXPECT_TRUE(Mentions(explanation, L"could not be copied")) << Lines(explanation);
    }
    EXPECT_EQ(Explain(L"12,34567").verdict, Verdict::Found);
    EXPECT_FALSE(HasEntries(temp_ / L"*"));

    EXPECT_EQ(ExplainCard(db_ / L"absent", L"1", temp_.path()).verdict, Verdict::NoCardIndex);
    ASSERT_TRUE(WriteFileBytes(db_ / L"database.$id", std::string("\x02\x00", 2)));
    const CardExplanation damaged = Explain(L"12,34567");
    EXPECT_EQ(damaged.verdict, Verdict::NoCardIndex);
    EXPECT_TRUE(Mentions(damaged, L"holds no records")) << Lines(damaged);
}

TEST_F(CardExplanationTest, TheCommandsExitCodes) {
    const struct {
        std::vector<std::wstring> args;
        DWORD exitCode;
    } runs[] = {{{L"/card", db_.path(), L"012,34567"}, 0},
                {{L"/CARD", db_.path() + L"\\", L"77"}, 4},
                {{L"/card", db_ / L"absent", L"77"}, 1},
                {{L"/card", db_.path(), L"x"}, 2}};
    for (const auto& run : runs) {
        TestProcess tool;
        ASSERT_TRUE(tool.Start(BinFolder() + L"\\EbrodexIndexer.exe", run.args));
        ASSERT_TRUE(tool.WaitForExit(30000));
        EXPECT_EQ(tool.ExitCode(), run.exitCode) << WideToUtf8(run.args[1]) << " " << WideToUtf8(run.args[2]);
    }
}

}  // namespace
