#include "devices/CardText.h"

#include <climits>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

constexpr std::string_view NoCardMarker = "No card";
constexpr std::string_view EmMarineMarker = "Em-Marine";
constexpr std::string_view MifareMarker = "Mifare";

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

bool Contains(std::string_view line, std::string_view marker) { return line.find(marker) != std::string_view::npos; }

// Decimal prefix read the way the C library's strtol reads it on a 32-bit long.
long DecimalPrefix(std::string_view text) {
    const std::string copy(text);
    return std::strtol(copy.c_str(), nullptr, 10);
}

long long HexPrefix(std::string_view text) {
    const std::string copy(text);
    return std::strtoll(copy.c_str(), nullptr, 16);
}

struct Line {
    std::size_t begin;
    std::size_t end;       // past the last character of the line
    std::size_t nextLine;  // past the run of line endings that follows it
};

std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && IsLineEnd(text[pos])) ++pos;
        if (pos == text.size()) break;
        const std::size_t begin = pos;
        while (pos < text.size() && !IsLineEnd(text[pos])) ++pos;
        const std::size_t end = pos;
        while (pos < text.size() && IsLineEnd(text[pos])) ++pos;
        lines.push_back({begin, end, pos});
    }
    return lines;
}

bool IsCardLine(std::string_view line) { return Contains(line, EmMarineMarker) || Contains(line, MifareMarker); }

// Removes the oldest complete lines that droppable accepts (each with the line
// endings after it) until text fits in limit.
template <typename Pred>
void DropOldestLines(std::string& text, std::size_t limit, Pred droppable) {
    if (text.size() <= limit) return;
    std::size_t excess = text.size() - limit;
    std::string kept;
    kept.reserve(text.size());
    std::size_t copiedTo = 0;
    for (const Line& l : SplitLines(text)) {
        const bool complete = l.end < text.size();
        if (excess == 0 || !complete) break;
        if (!droppable(std::string_view(text).substr(l.begin, l.end - l.begin))) continue;
        kept.append(text, copiedTo, l.begin - copiedTo);
        const std::size_t dropped = l.nextLine - l.begin;
        copiedTo = l.nextLine;
        excess = dropped >= excess ? 0 : excess - dropped;
    }
    kept.append(text, copiedTo, std::string::npos);
    text = std::move(kept);
}

// The newest complete card line, which alone decides the card ID; nullopt when none.
std::optional<Line> NewestCardLine(std::string_view text) {
    std::optional<Line> newest;
    for (const Line& l : SplitLines(text)) {
        if (l.end < text.size() && IsCardLine(text.substr(l.begin, l.end - l.begin))) newest = l;
    }
    return newest;
}

}  // namespace

std::uint64_t ParseCardNumber(std::string_view text) {
    const std::size_t comma = text.find(',');
    if (comma != std::string_view::npos && comma > 0) {
        const auto first = static_cast<std::uint32_t>(DecimalPrefix(text.substr(0, comma)));
        const auto second = static_cast<std::uint32_t>(DecimalPrefix(text.substr(comma + 1)));
        return static_cast<std::uint32_t>((first << 16) | (second & 0xFFFFu));
    }
    return static_cast<std::uint64_t>(HexPrefix(text));
}

std::uint64_t EmMarineValue(std::string_view line) {
    std::uint64_t low = 0;
    const std::size_t marker = line.find(EmMarineMarker);
    const std::size_t comma = line.find(',', marker == std::string_view::npos ? 0 : marker);
    if (comma != std::string_view::npos && comma > 6 && line.size() - comma - 1 >= 5)
        low = ParseCardNumber(line.substr(comma - 3, 9));

    std::uint64_t high = 0;
    const std::size_t open = line.find('[');
    const std::size_t close = line.find(']');
    if (open != std::string_view::npos && close != std::string_view::npos) {
        const std::string_view inside = close > open ? line.substr(open + 1, close - open - 1) : std::string_view{};
        high = ParseCardNumber(inside) << 24;
    }
    return high | low;
}

std::uint64_t MifareValue(std::string_view line) {
    const std::size_t open = line.find('[');
    const std::size_t close = line.find(']');
    if (open == std::string_view::npos || close == std::string_view::npos) return 0;
    const std::string_view inside = close > open ? line.substr(open + 1, close - open - 1) : std::string_view{};
    return ParseCardNumber(inside);
}

CardTextScan ScanCardText(std::string_view text, bool holdUnterminated) {
    CardTextScan scan;
    std::vector<Line> lines = SplitLines(text);
    if (holdUnterminated && !lines.empty() && lines.back().end == text.size()) {
        scan.heldBack = text.size() - lines.back().begin;
        lines.pop_back();
    }
    std::size_t lastEnd = 0;
    for (const Line& l : lines) {
        const std::string_view line = text.substr(l.begin, l.end - l.begin);
        if (Contains(line, NoCardMarker)) lastEnd = l.nextLine;
        if (Contains(line, EmMarineMarker)) {
            lastEnd = l.nextLine;
            scan.cardId = EmMarineValue(line);
        }
        if (Contains(line, MifareMarker)) {
            lastEnd = l.nextLine;
            scan.cardId = MifareValue(line);
        }
    }
    if (scan.cardId != 0) scan.consumed = lastEnd;
    return scan;
}

void BoundCardText(std::string& text, std::size_t limit) {
    // Lines without a card marker never change a scan's result, so they go first.
    DropOldestLines(text, limit, [](std::string_view line) { return !IsCardLine(line); });
    // The older card lines go next; the newest one alone decides the card ID and stays.
    if (const auto newest = NewestCardLine(text)) {
        const char* keep = text.data() + newest->begin;
        DropOldestLines(text, limit, [keep](std::string_view line) { return line.data() != keep; });
    }
    if (text.size() <= limit) return;
    // Only an endless line without any line ending is left beside that card line: its front
    // goes, behind the card line when that fits in the limit by itself.
    const auto newest = NewestCardLine(text);
    const std::size_t from = newest && newest->nextLine <= limit ? newest->nextLine : 0;
    text.erase(from, text.size() - limit);
}
