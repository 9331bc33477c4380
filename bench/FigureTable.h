#pragma once

// What every benchmark table shares: a clock, the runs of a step summed up as min–median–max,
// the figures written alike, the table printed as Markdown (so that it can be pasted as it is),
// and the list of wrong results that makes a benchmark end with 1.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

inline double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The runs of one figure. Empty when no run gave a value.
struct Spread {
    double min = 0;
    double median = 0;
    double max = 0;
    std::size_t runs = 0;
};

inline Spread SpreadOf(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back(), values.size()};
}

// Times `body` `runs` times, each after an untimed `before`.
inline Spread TimeRuns(int runs, const std::function<void()>& body,
                       const std::function<void()>& before = {}) {
    std::vector<double> seconds;
    for (int run = 0; run < runs; ++run) {
        if (before) before();
        const double start = Now();
        body();
        seconds.push_back(Now() - start);
    }
    return SpreadOf(seconds);
}

namespace figure_detail {

inline std::string Format(const char* format, double value) {
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Three significant digits or so, whatever the magnitude.
inline std::string Number(double value) {
    return Format(value < 10 ? "%.2f" : value < 100 ? "%.1f" : "%.0f", value);
}

} // namespace figure_detail

// Seconds in ms below one second, else in s.
inline std::string Duration(double seconds) {
    return seconds < 1 ? figure_detail::Number(seconds * 1000) + " ms"
                       : figure_detail::Number(seconds) + " s";
}

// min–median–max of times, in the unit of the median.
inline std::string Durations(const Spread& spread) {
    if (spread.runs == 0) return "n/a";
    const bool ms = spread.median < 1;
    const double unit = ms ? 1000 : 1;
    return figure_detail::Number(spread.min * unit) + "–" +
           figure_detail::Number(spread.median * unit) + "–" +
           figure_detail::Number(spread.max * unit) + (ms ? " ms" : " s");
}

// min–median–max of plain numbers, with `unit` after them.
inline std::string Numbers(const Spread& spread, const std::string& unit) {
    if (spread.runs == 0) return "n/a";
    return figure_detail::Number(spread.min) + "–" + figure_detail::Number(spread.median) + "–" +
           figure_detail::Number(spread.max) + unit;
}

inline std::string Ratio(double ratio) {
    return figure_detail::Number(ratio) + "×";
}

inline std::string Met(bool met) {
    return met ? "yes" : "no";
}

inline std::string SizeName(std::size_t bytes) {
    constexpr std::size_t MiB = 1024 * 1024;
    if (bytes % (1024 * MiB) == 0) return std::to_string(bytes / (1024 * MiB)) + " GiB";
    if (bytes % MiB == 0) return std::to_string(bytes / MiB) + " MiB";
    const std::size_t mib = (bytes + MiB - 1) / MiB;
    const std::string whole =
        mib % 1024 == 0 ? std::to_string(mib / 1024) + " GiB" : std::to_string(mib) + " MiB";
    return whole + " less " + std::to_string((mib * MiB - bytes) / 1024) + " KiB";
}

inline std::string Percent(double share) {
    return figure_detail::Format("%.1f %%", share * 100);
}

// Rows of cells under titles, printed as a Markdown table with aligned columns.
class Table {
public:
    explicit Table(std::vector<std::string> titles) : titles_(std::move(titles)) {}

    void Row(std::vector<std::string> cells) {
        cells.resize(titles_.size());
        rows_.push_back(std::move(cells));
    }

    void Print() const {
        std::vector<std::size_t> widths;
        for (const std::string& title : titles_)
            widths.push_back(Width(title));
        for (const auto& row : rows_)
            for (std::size_t c = 0; c < row.size(); ++c)
                widths[c] = std::max(widths[c], Width(row[c]));
        const auto line = [&](const std::vector<std::string>& cells) {
            std::string text = "|";
            for (std::size_t c = 0; c < cells.size(); ++c)
                text += " " + cells[c] + std::string(widths[c] - Width(cells[c]), ' ') + " |";
            std::printf("%s\n", text.c_str());
        };
        line(titles_);
        std::string rule = "|";
        for (const std::size_t width : widths)
            rule += std::string(width + 2, '-') + "|";
        std::printf("%s\n", rule.c_str());
        for (const auto& row : rows_)
            line(row);
        std::printf("\n");
        std::fflush(stdout);
    }

private:
    // Columns are counted in characters; cells hold UTF-8.
    static std::size_t Width(const std::string& text) {
        return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }));
    }

    std::vector<std::string> titles_;
    std::vector<std::vector<std::string>> rows_;
};

// The wrong results of a run: each is told on stderr at once and again at the end; any of them
// makes the benchmark end with 1. A goal missed is no wrong result.
class Faults {
public:
    void Note(const std::string& what) {
        std::fprintf(stderr, "WRONG: %s\n", what.c_str());
        faults_.push_back(what);
    }

    bool Any() const { return !faults_.empty(); }

    int ExitCode() const {
        if (faults_.empty()) return 0;
        std::printf("WRONG RESULTS, the figures above do not count:\n");
        for (const std::string& fault : faults_)
            std::printf("- %s\n", fault.c_str());
        std::fflush(stdout);
        return 1;
    }

private:
    std::vector<std::string> faults_;
};
