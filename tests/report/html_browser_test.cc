// LOGTALLY.HTM in a real browser: headless Chromium loads it in a frame of
// a probe page, 400 pixels wide as a phone or 1280 as a desktop, whose
// script reads back what the browser made of it (the text each screen
// shows, the elements and attributes, the headings, the computed colours
// and animation of sampled cells and of every piece of text, where they
// lie, what scrolls) and writes that into its own document, which
// Chromium's --dump-dom prints. Skipped where Chromium is not installed,
// unless LOGTALLY_REQUIRE_BROWSER=1 (CI) asks for it.

#ifndef _WIN32

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/program_identity.h"
#include "report/html_report.h"
#include "report/report_days.h"
#include "report/utf8_report.h"
#include "support/html_page.h"
#include "support/run_binary.h"

namespace logtally {
namespace {

namespace fs = std::filesystem;

std::string FindChromium() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    for (const char* name : {"chromium", "chromium-browser"}) {
      fs::path candidate = fs::path(dir) / name;
      std::error_code error;
      if (!dir.empty() && fs::is_regular_file(candidate, error) &&
          ::access(candidate.c_str(), X_OK) == 0)
        return candidate.string();
    }
  }
  return "";
}

// The probe's script: it waits for the frame, then writes one line per
// finding, "key value value ...", every value URI-encoded so that the
// dumped document holds it unchanged.
constexpr std::string_view kProbe = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"></head><body>
<iframe id="page" src="LOGTALLY.HTM" width="WIDTH" height="900"></iframe>
<pre id="out">waiting</pre>
<script>
const lines = [];
const put = (key, ...values) =>
  lines.push([key, ...values.map(v => encodeURIComponent(String(v)))].join(' '));
window.addEventListener('load', () => {
  try {
    const frame = document.getElementById('page');
    const d = frame.contentDocument, w = frame.contentWindow;
    for (const e of d.querySelectorAll('*')) {
      put('element', e.localName);
      for (const a of e.attributes) put('attribute', e.localName + ' ' + a.name + '=' + a.value);
    }
    put('title', d.title);
    put('body', w.getComputedStyle(d.body).backgroundColor);
    put('viewport', w.innerWidth, d.documentElement.scrollWidth);
    put('h1', d.querySelector('h1').textContent);
    put('made', d.querySelector('header p').textContent);
    for (const h of d.querySelectorAll('h2')) put('h2', h.textContent.trim());
    const sections = Array.from(d.querySelectorAll('section'));
    for (const s of sections) {
      put('screen', s.textContent);
      put('scroll', s.scrollWidth, s.clientWidth, w.getComputedStyle(s.querySelector('pre')).fontSize);
    }
    // Each colour of text on the background it stands on, once.
    const seen = new Set();
    for (const t of d.querySelectorAll('h1, header p, span')) {
      if (!t.textContent.trim()) continue;
      let background = 'rgba(0, 0, 0, 0)';
      for (let e = t; e && background === 'rgba(0, 0, 0, 0)'; e = e.parentElement)
        background = w.getComputedStyle(e).backgroundColor;
      const pair = w.getComputedStyle(t).color + '/' + background;
      if (!seen.has(pair)) { seen.add(pair); put('colour', w.getComputedStyle(t).color, background, t.textContent); }
    }
    for (const k of d.querySelectorAll('.k')) {
      const style = w.getComputedStyle(k);
      put('blink', style.animationName, style.animationIterationCount);
    }
    for (const [p, r, c] of SAMPLES) {
      const pre = sections[p - 1];
      const walker = d.createTreeWalker(pre, NodeFilter.SHOW_TEXT);
      let row = 0, column = 0, node = null, at = 0;
      for (let n = walker.nextNode(); n && !node; n = walker.nextNode()) {
        for (let i = 0; i < n.data.length; i++) {
          if (row === r && column === c) { node = n; at = i; break; }
          if (n.data[i] === '\n') { row++; column = 0; } else { column++; }
        }
      }
      if (!node) { put('missing', p, r, c); continue; }
      const style = w.getComputedStyle(node.parentElement);
      const range = d.createRange();
      range.setStart(node, at);
      range.setEnd(node, at + 1);
      const box = range.getBoundingClientRect(), origin = pre.getBoundingClientRect();
      put('cell', p, r, c, node.data[at], style.color, style.backgroundColor, style.animationName,
          box.left - origin.left, box.top - origin.top);
    }
  } catch (e) {
    put('error', e);
  }
  document.getElementById('out').textContent = lines.join('\n');
});
</script></body></html>
)";

std::string Decoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += char(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// One finding: its key and its values.
struct Finding {
  std::string key;
  std::vector<std::string> values;
};

struct Sample {
  int page, row, column;
  const char* character;
  int colour;  // PC colour 0 to 15
  bool blinks;
};

class HtmlBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chromium_ = FindChromium();
    if (chromium_.empty()) {
      const char* required = std::getenv("LOGTALLY_REQUIRE_BROWSER");
      if (required && std::string(required) == "1") FAIL() << "no chromium on the PATH";
      GTEST_SKIP() << "no chromium on the PATH (Debian's chromium, .ci/install-deps.sh test)";
    }
    // Ordinary callers and sessions first (the samples' rows), then the
    // hostile ones.
    lists_ = report_days::OrdinaryDay();
    ActivityLists hostile = report_days::HostileDay();
    for (const CallerEntry& c : hostile.callers) lists_.callers.push_back(c);
    lists_.caller_count += hostile.caller_count;
    for (const MailSessionEntry& s : hostile.outbound.sessions) report_days::AddOutbound(lists_, s);
    for (const MailSessionEntry& s : hostile.inbound.sessions) report_days::AddInbound(lists_, s);
  }

  // The findings of the probe on LOGTALLY.HTM of the day, shown `width` by
  // 900 pixels.
  std::vector<Finding> Probe(const std::vector<Sample>& samples, bool reduced_motion, int width,
                             std::string_view system_name = "Sample BBS") {
    ReportInputs inputs{system_name, kStandardTitles.report_title, lists_, CivilDate{1993, 4, 19}};
    inputs.made = {{2027, 1, 3}, 23, 55};
    dir_.WriteFile("LOGTALLY.HTM", RenderWhole(HtmlReport(), inputs));
    std::string list = "const SAMPLES = [";
    for (const Sample& s : samples)
      list += "[" + std::to_string(s.page) + "," + std::to_string(s.row) + "," +
              std::to_string(s.column) + "],";
    list += "];\n";
    std::string probe(kProbe);
    probe.insert(probe.find("const lines"), list);
    probe.replace(probe.find("WIDTH"), 5, std::to_string(width));
    dir_.WriteFile("probe.htm", probe);

    BinaryRun run;
    run.binary = chromium_;
    run.args = {"--headless", "--no-sandbox", "--disable-gpu", "--allow-file-access-from-files",
                "--window-size=1000,1000", "--virtual-time-budget=10000",
                "--user-data-dir=" + dir_.path() + "/profile", "--dump-dom",
                "file://" + dir_.path() + "/probe.htm"};
    if (reduced_motion) run.args.insert(run.args.begin() + 1, "--force-prefers-reduced-motion");
    run.env = {"HOME=" + dir_.path(), "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
    run.timeout_ms = 90000;
    BinaryResult result = RunBinary(run);
    EXPECT_EQ(result.failure, "");
    EXPECT_EQ(result.exit_code, 0) << result.err.substr(0, 2000);

    std::vector<Finding> findings;
    size_t start = result.out.find("<pre id=\"out\">");
    size_t end = result.out.find("</pre>", start);
    if (start == std::string::npos || end == std::string::npos) {
      ADD_FAILURE() << "no findings in the dumped document:\n" << result.out.substr(0, 2000);
      return findings;
    }
    start += 14;
    std::stringstream text(result.out.substr(start, end - start));
    for (std::string line; std::getline(text, line);) {
      std::stringstream words(line);
      Finding& f = findings.emplace_back();
      words >> f.key;
      for (std::string value; words >> value;) f.values.push_back(Decoded(value));
    }
    return findings;
  }

  std::string chromium_;
  ActivityLists lists_;
  TempDir dir_;
};

// The web page's colours: the PC's, but for a lighter blue.
std::string Rgb(int colour) {
  static const int kPalette[16] = {0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa,
                                   0xaa5500, 0xaaaaaa, 0x555555, 0x6666ff, 0x55ff55, 0x55ffff,
                                   0xff5555, 0xff55ff, 0xffff55, 0xffffff};
  int v = kPalette[colour];
  return "rgb(" + std::to_string(v >> 16) + ", " + std::to_string((v >> 8) & 0xff) + ", " +
         std::to_string(v & 0xff) + ")";
}

// WCAG's contrast of two colours as computed styles give them, "rgb(r, g, b)"
// (a transparent background is the page's black).
double Contrast(const std::string& a, const std::string& b) {
  auto luminance = [](const std::string& css) {
    int rgb[3] = {0, 0, 0};
    if (css.rfind("rgb(", 0) == 0) std::sscanf(css.c_str(), "rgb(%d, %d, %d)", &rgb[0], &rgb[1], &rgb[2]);
    double channel[3];
    for (int i = 0; i < 3; ++i) {
      double c = rgb[i] / 255.0;
      channel[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }
    return 0.2126 * channel[0] + 0.7152 * channel[1] + 0.0722 * channel[2];
  };
  double x = luminance(a), y = luminance(b);
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

TEST_F(HtmlBrowserTest, ShowsTheUtf8TextInTheColouredFilesColoursOnAPhoneAndADesktop) {
  const int callers = int(lists_.caller_count);
  const int made = int(lists_.outbound.count);
  const std::vector<Sample> samples = {
      {1, 0, 0, " ", 14, false},  {1, 0, 8, "R", 14, false},  {1, 0, 55, "\u2219", 14, false},
      {1, 2, 25, "T", 15, false}, {1, 3, 25, "\u2500", 12, false}, {1, 5, 0, "N", 10, false},
      {1, 6, 0, "\u2500", 10, false}, {1, 6, 78, "\u2500", 10, false},
      {1, 7, 0, "A", 11, false},  {1, 7, 22, "1", 15, false}, {1, 7, 27, "2", 12, false},
      {1, 7, 37, "0", 14, false}, {1, 7, 52, "1", 13, false}, {1, 7, 58, "A", 14, false},
      {1, 10, 0, "<", 11, false}, {1, 10, 58, "<", 14, false},
      {1, 7 + callers + 1, 0, "T", 13, false}, {1, 7 + callers + 1, 9, "1", 15, false},
      {2, 7, 0, "1", 11, false},  {2, 7, 16, "L", 13, false}, {2, 7, 40, "0", 15, false},
      {2, 7, 47, "0", 12, false}, {2, 7, 78, "8", 14, false},
      {2, 7 + made + 1, 0, "T", 9, false}, {2, 7 + made + 1, 47, "0", 15, false},
  };
  ReportInputs inputs{"Sample BBS", kStandardTitles.report_title, lists_};
  std::vector<std::vector<std::string>> want = ScreensOfUtf8Report(RenderWhole(Utf8Report(), inputs));
  for (int width : {400, 1280}) {
    SCOPED_TRACE(std::to_string(width) + " pixels wide");
    std::vector<Finding> findings = Probe(samples, false, width);
    ASSERT_FALSE(findings.empty());

    HtmlPage seen;
    std::vector<std::string> screens, headings;
    std::vector<Finding> cells;
    int colours = 0;
    for (const Finding& f : findings) {
      ASSERT_NE(f.key, "error") << f.values[0];
      ASSERT_NE(f.key, "missing") << f.values[0] << " " << f.values[1] << " " << f.values[2];
      if (f.key == "element") {
        seen.elements.push_back(f.values.at(0));
      } else if (f.key == "attribute") {
        seen.attributes.push_back(f.values.at(0));
      } else if (f.key == "title") {
        EXPECT_EQ(f.values.at(0), "Sample BBS: callers and mail calls of 1993-04-19");
      } else if (f.key == "h1") {
        EXPECT_EQ(f.values.at(0), "Sample BBS: callers and mail calls of 1993-04-19");
      } else if (f.key == "made") {
        EXPECT_EQ(f.values.at(0), "Made 2027-01-03 23:55");
      } else if (f.key == "h2") {
        headings.push_back(f.values.at(0));
      } else if (f.key == "body") {
        EXPECT_EQ(f.values.at(0), "rgb(0, 0, 0)");
      } else if (f.key == "screen") {
        screens.push_back(f.values.empty() ? "" : f.values[0]);
      } else if (f.key == "cell") {
        cells.push_back(f);
      } else if (f.key == "viewport") {
        // Nothing scrolls sideways: not the page ...
        EXPECT_LE(std::stoi(f.values.at(1)), std::stoi(f.values.at(0)));
      } else if (f.key == "scroll") {
        // ... nor a screen, whose text keeps its 16 pixels where there is
        // room and shrinks on a phone.
        EXPECT_LE(std::stoi(f.values.at(0)), std::stoi(f.values.at(1)));
        double font = std::stod(f.values.at(2));
        if (width == 1280) {
          EXPECT_EQ(font, 16);
        } else {
          EXPECT_LT(font, 16);
        }
        EXPECT_GE(font, 7);
      } else if (f.key == "colour") {
        ++colours;
        EXPECT_GE(Contrast(f.values.at(0), f.values.at(1) == "rgba(0, 0, 0, 0)" ? "rgb(0, 0, 0)" : f.values[1]),
                  4.5)
            << f.values[0] << " on " << f.values[1] << ": " << f.values.at(2);
      }
    }
    EXPECT_GE(colours, 7);
    EXPECT_EQ(headings, (std::vector<std::string>{"Todays Callers on Sample BBS", "Todays Mail Calls To Sample BBS",
                                                  "Todays Mail Calls From Sample BBS"}));
    // Nothing from the callers or the nodelist became an element or an
    // attribute.
    EXPECT_EQ(UnexpectedInPage(seen), "");

    // The screens show LOGTALLY.UTF's lines, the waits for Enter left out.
    ASSERT_EQ(screens.size(), 3u);
    for (size_t s = 0; s < 3; ++s) {
      std::vector<std::string> rows;
      std::stringstream text(screens[s]);
      for (std::string row; std::getline(text, row);) rows.push_back(row);
      ASSERT_EQ(rows.size(), want[s].size()) << "page " << s + 1;
      for (size_t r = 0; r < rows.size(); ++r)
        EXPECT_EQ(rows[r], want[s][r]) << "page " << s + 1 << " row " << r;
    }

    // The colours, and the cells in their columns and rows: one advance per
    // column and one line height per row, box lines, bullets and the
    // heading between the title and the rest included, so nothing wrapped.
    ASSERT_EQ(cells.size(), samples.size());
    double x0 = std::stod(cells[6].values[7]), y0 = std::stod(cells[0].values[8]);
    double advance = (std::stod(cells[7].values[7]) - x0) / 78;
    double line = (std::stod(cells[16].values[8]) - y0) / (7 + callers + 1);
    EXPECT_GT(advance, 4);
    EXPECT_GT(line, advance);
    for (size_t i = 0; i < samples.size(); ++i) {
      const Sample& s = samples[i];
      const std::vector<std::string>& v = cells[i].values;
      SCOPED_TRACE("page " + v[0] + " row " + v[1] + " column " + v[2]);
      EXPECT_EQ(v[3], s.character);
      EXPECT_EQ(v[4], Rgb(s.colour));
      EXPECT_TRUE(v[5] == "rgba(0, 0, 0, 0)" || v[5] == "rgb(0, 0, 0)") << v[5];
      EXPECT_EQ(v[6], s.blinks ? "blink" : "none");
      if (s.page == 1) {
        EXPECT_NEAR(std::stod(v[7]), x0 + s.column * advance, 0.5);
        EXPECT_NEAR(std::stod(v[8]), y0 + s.row * line, 0.5);
      }
    }
  }
}

// Text that blinks (a system name that carries ESC [5m, as the coloured
// file shows it) blinks three times and stays; for a reader who asks for
// reduced motion it does not blink at all.
TEST_F(HtmlBrowserTest, BlinkEndsAfterThreeCyclesAndIsSteadyForReducedMotion) {
  for (bool reduced : {false, true}) {
    std::vector<Finding> findings = Probe({}, reduced, 1280, "Sample \x1b[5mBBS\x1b[25m");
    int blinking = 0;
    for (const Finding& f : findings) {
      ASSERT_NE(f.key, "error") << f.values[0];
      if (f.key != "blink") continue;
      ++blinking;
      EXPECT_EQ(f.values.at(0), reduced ? "none" : "blink");
      if (!reduced) {
        EXPECT_EQ(f.values.at(1), "3");
      }
    }
    EXPECT_GT(blinking, 0) << (reduced ? "reduced motion" : "");
  }
}

}  // namespace
}  // namespace logtally

#endif  // _WIN32
