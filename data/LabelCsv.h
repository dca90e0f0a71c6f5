// The labels as a CSV file, to move them to another machine or keep them
// apart from the database: a line per run with its identity in hex, its
// three texts and when it last changed. RFC 4180, UTF-8, CR LF, as the
// program's other CSV files.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/RunIdentity.h"
#include "data/RunLabel.h"

namespace vt {

inline constexpr char kLabelCsvHeading[] = "Identity,Athlete,Event,Note,Changed At\r\n";

// One run's line, its end included.
void AppendLabelCsvLine(std::string& out, std::span<const std::uint8_t> identity, const RunLabel& label,
                        LabelTime changedAt);

struct LabelLine {
    RunIdentity identity;
    RunLabel label;  // cleaned as a label is kept
    LabelTime changedAt = 0;
};

// A whole file's lines, its heading first (a byte-order mark before it and
// blank lines are passed over, LF alone ends a line too). Every line is
// checked before any is taken: on the first fault `error` says which line
// (the one its record starts on, counted from 1) and why, and `lines` is
// left empty.
bool ParseLabelCsv(std::string_view text, std::vector<LabelLine>& lines, std::string& error);

}  // namespace vt
