/*
 * Builds one HTML section as a growing string. For each chart, MonthSection has Values take one
 * optional number per day out of the day summaries into a Series, and Chart shows those numbers
 * twice, as SVG bars and as table rows. Both passes index the values by day, so each series needs
 * exactly one entry for each of recent.days, oldest first, with the last one belonging to
 * recent.last. The two closing tables take their rows from TopCallers and QuietLinks. Titles,
 * names and addresses go through Html, while chart ids and colours are written raw and so must be
 * plain markup-safe text.
 */
#include "report/month_section.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/cp437.h"
#include "base/text_helpers.h"
#include "report/week_report.h"

namespace logtally {

namespace {

// A table of the month, its cells a little apart so that a day and its
// numbers do not run together.
constexpr std::string_view kTable = "<table style=\"border-spacing:2ch 0\">\n";

// The drawing's own units, used for the viewBox and the bar arithmetic as well as for the shown
// size, so one unit is one CSS pixel at that size.
constexpr int kChartWidth = 600;
constexpr int kChartHeight = 150;

// Code page 437 text as HTML text: each byte its glyph, control bytes
// blanks, the markup characters as references.
std::string Html(std::string_view cp437) {
  std::string out;
  for (char raw : cp437) {
    char c = BlankControl(raw);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Where char is signed, bytes from 0x80 up are negative here and fail the first test, and
        // where it is unsigned they fail the second, so either way they reach the glyph lookup.
        // The uint8_t cast there keeps the index from being negative.
        if (c >= 0x20 && c < 0x7F) out += c;
        else out += Cp437GlyphUtf8(uint8_t(c));
    }
  }
  return out;
}

struct Series {
  std::string name;    // in the table's header and the description
  std::string colour;  // of its bars
  std::vector<std::optional<int64_t>> values;  // a day each, oldest first; nullopt: unknown
};

// One chart: its bars side by side for each day, scaled to the largest
// value, then the table of the same numbers.
std::string Chart(const RecentDays& recent, const std::string& id, const std::string& title,
                  const std::vector<Series>& series) {
  size_t days = recent.days.size();
  // Unknown days count as 0, so a chart of only unknown or zero days leaves this at 0, which the
  // bar loop tests before it divides.
  int64_t most = 0;
  for (const Series& s : series)
    for (const auto& v : s.values) most = std::max(most, v.value_or(0));
  // The size is made signed before it is negated, as a negated size_t would wrap. With 30 days
  // ending on 30 June this is 29 days back, 1 June.
  CivilDate first = AddDays(recent.last, -long(days) + 1);
  std::string desc = title + " from " + IsoDate(first) + " to " + IsoDate(recent.last) + ", the largest " +
                     std::to_string(most) + ".";
  for (const Series& s : series) {
    size_t unknown = size_t(std::count(s.values.begin(), s.values.end(), std::nullopt));
    if (unknown > 0) desc += " " + s.name + ": " + std::to_string(unknown) + " days unknown.";
  }
  std::string out = "<figure>\n<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" viewBox=\"0 0 " +
                    std::to_string(kChartWidth) + " " + std::to_string(kChartHeight) + "\" width=\"" +
                    std::to_string(kChartWidth) + "\" height=\"" + std::to_string(kChartHeight) +
                    "\" aria-labelledby=\"" + id + "-title " + id + "-desc\">\n";
  out += "<title id=\"" + id + "-title\">" + Html(title) + "</title>\n";
  out += "<desc id=\"" + id + "-desc\">" + Html(desc) + "</desc>\n";
  // With 30 days a slot is 600 / 30 = 20 units, and two series get bars of (20 - 2) / 2 = 9. The
  // third day's second bar then starts at 2 * 20 + 1 + 9 = 50. No days at all would divide by
  // zero, hence the test.
  int slot = days == 0 ? kChartWidth : kChartWidth / int(days);
  int bar = std::max(1, (slot - 2) / int(std::max<size_t>(series.size(), 1)));
  for (size_t d = 0; d < days; ++d)
    for (size_t k = 0; k < series.size(); ++k) {
      const std::optional<int64_t>& v = series[k].values[d];
      // An unknown day draws no bar, and the test of most guards the division below.
      if (!v || most == 0) continue;
      // The largest value reaches 140 of the 150 units, leaving a margin on top. Multiplying
      // before dividing keeps the fraction: 35 of 70 gives 70 units.
      int height = int(*v * (kChartHeight - 10) / most);
      // A small number must not look like none: 1 of 1000 would round down to height 0.
      if (*v > 0 && height == 0) height = 1;
      out += "<rect x=\"" + std::to_string(int(d) * slot + 1 + int(k) * bar) + "\" y=\"" +
             std::to_string(kChartHeight - height) + "\" width=\"" + std::to_string(bar) + "\" height=\"" +
             std::to_string(height) + "\" fill=\"" + series[k].colour + "\"/>\n";
    }
  out += "</svg>\n" + std::string(kTable) + "<caption>" + Html(title) + "</caption>\n<thead><tr><th scope=\"col\">Day</th>";
  for (const Series& s : series) out += "<th scope=\"col\">" + Html(s.name) + "</th>";
  out += "</tr></thead>\n<tbody>\n";
  for (size_t d = 0; d < days; ++d) {
    out += "<tr><th scope=\"row\">" + IsoDate(AddDays(first, long(d))) + "</th>";
    for (const Series& s : series)
      out += "<td>" + (s.values[d] ? std::to_string(*s.values[d]) : std::string("unknown")) + "</td>";
    out += "</tr>\n";
  }
  out += "</tbody>\n</table>\n</figure>\n";
  return out;
}

// `get` has to return an optional itself, since the conditional needs a common type with nullopt;
// that is why the lambdas below spell out their return type. A missing day and a day whose number
// is missing come out alike.
template <typename Get>
std::vector<std::optional<int64_t>> Values(const RecentDays& recent, Get get) {
  std::vector<std::optional<int64_t>> values;
  for (const std::optional<DaySummary>& day : recent.days) values.push_back(day ? get(*day) : std::nullopt);
  return values;
}

}  // namespace

std::string MonthSection(const RecentDays& recent) {
  std::string out = "<section id=\"month\">\n<h2>The last 30 days</h2>\n";
  out += Chart(recent, "calls", "Calls per day",
               {{"Calls", "#55ffff", Values(recent, [](const DaySummary& d) -> std::optional<int64_t> {
                   // A day can have a summary and still lack its callers; a 0 here would claim
                   // that nobody called.
                   if (!d.callers) return std::nullopt;
                   return d.callers->count;
                 })}});
  out += Chart(recent, "sessions", "Mail sessions per day",
               {{"Made", "#ffff55", Values(recent, [](const DaySummary& d) -> std::optional<int64_t> {
                   return d.outbound.count;
                 })},
                {"Received", "#ff55ff", Values(recent, [](const DaySummary& d) -> std::optional<int64_t> {
                   return d.inbound.count;
                 })}});
  out += Chart(recent, "bytes", "Bytes per day",
               {{"Sent", "#55ff55", Values(recent, [](const DaySummary& d) -> std::optional<int64_t> {
                   // Bytes go both ways in a session whichever side called, so each direction of
                   // traffic is summed over the sessions made and received.
                   return d.outbound.sent + d.inbound.sent;
                 })},
                {"Received", "#5555ff", Values(recent, [](const DaySummary& d) -> std::optional<int64_t> {
                   return d.outbound.received + d.inbound.received;
                 })}});
  std::vector<CallerCount> top = TopCallers(recent, int(recent.days.size()), 10);
  out += "<h3>Most calls in the 30 days</h3>\n" + std::string(kTable) + "<thead><tr><th scope=\"col\">Caller</th>"
         "<th scope=\"col\">Calls</th></tr></thead>\n<tbody>\n";
  for (const CallerCount& caller : top)
    out += "<tr><td>" + Html(caller.name) + "</td><td>" + std::to_string(caller.calls) + "</td></tr>\n";
  // One cell across both columns, so that the table says why it has no callers.
  if (top.empty()) out += "<tr><td colspan=\"2\">No calls known.</td></tr>\n";
  out += "</tbody>\n</table>\n";
  std::vector<QuietLink> quiet = QuietLinks(recent);
  out += "<h3>Links heard in the 30 days, not in the last 7</h3>\n" + std::string(kTable) + "<thead><tr><th scope=\"col\">Net/Node</th>"
         "<th scope=\"col\">System</th><th scope=\"col\">Last heard</th></tr></thead>\n<tbody>\n";
  for (const QuietLink& link : quiet)
    out += "<tr><td>" + Html(link.address) + "</td><td>" + Html(link.system_name) + "</td><td>" +
           IsoDate(link.last_heard) + "</td></tr>\n";
  if (quiet.empty()) out += "<tr><td colspan=\"3\">None: every link of the month was heard this week.</td></tr>\n";
  out += "</tbody>\n</table>\n</section>\n";
  return out;
}

}  // namespace logtally
