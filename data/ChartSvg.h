// A record's lap-time chart as a standalone SVG document, drawn from the
// same geometry as the window's chart.
#pragma once

#include <cstddef>
#include <string>

#include "data/LapChart.h"

namespace vt {

// Room around the plot area for the title, the axes and their texts.
struct ChartMargins {
    double left = 64, top = 40, right = 64, bottom = 36;
};

// The runs a comparing chart draws: their names ("MCH-003") for the
// difference line, with their dates ("16/3/24") for the key.
struct ChartKey {
    std::string record, compared;
    std::string recordDate, comparedDate;
};

// An SVG document of width x height whose plot area is `chart`, placed
// inside `margins` (the chart is made for the size they leave). Lap bars are
// <rect class="lap">, or one <polygon class="lap-area"> in an area chart;
// the splits are <polyline class="splits">. A compared run's shapes carry
// the class "compare" as well ("lap compare", "lap-area compare", "average
// compare", "splits compare"), and `key` names both runs above the plot
// beside the difference line (<text class="difference">).
std::string ChartSvg(const LapChart& chart, const std::string& title, double width, double height,
                     const ChartMargins& margins = {}, const ChartKey* key = nullptr);

// The chart of the record numbered `number` (from 1), titled with its name
// as lists show it and its date; compared, when given, with the record
// `compared` numbered `comparedNumber` in its own list.
std::string RecordChartSvg(const TimingRecord& record, std::size_t number, double width, double height,
                           const TimingRecord* compared = nullptr, std::size_t comparedNumber = 0);

// Text with XML's five special characters escaped.
std::string XmlEscape(const std::string& text);

}  // namespace vt
