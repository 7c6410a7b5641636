#include "run/fatal_error.h"

#include <gtest/gtest.h>

#include "support/fake_platform.h"

namespace logtally {
namespace {

constexpr char kContact[] = "\r\n\r\nPlease contact a support site for assistance.\r\n";
constexpr char kRanode[] = "\r\n\r\nPlease use RANODE.EXE before proceeding.\r\n";

struct FatalCase {
  int code;
  std::string message;  // everything before the "Aborting!" line
};

TEST(FatalErrorTest, MessageTable) {
  const FatalCase cases[] = {
      {241, "\r\nPANIC! Can't locate CONFIG.RA via \"PATH\" variable in DOS environment!\r\n"},
      {242, "\r\nPANIC! Can't locate DBRIDGE directory via \"PATH\" variable in DOS environment!\r\n"},
      {243, "\r\nPANIC! Can't find CONFIG.RA file in specified path C:\\RA\\\r\n"},
      {244, "\r\nPANIC! Problem trying to access configuration file CONFIG.RA\r\n\r\n"
            "Please contact a support site for assistance!\r\n"},
      {245, "\r\nPANIC! Can't find NODEINC.RA in specified path C:\\RA\\NODELIST" + std::string(kRanode)},
      {246, "\r\nPANIC! Can't find NODEIDX.RA in specified path C:\\RA\\NODELIST" + std::string(kRanode)},
      {247, "\r\nPANIC! Problem trying to access NODEINC.RA file!" + std::string(kContact)},
      {248, "\r\nPANIC! Problem trying to access NODEIDX.RA file!" + std::string(kContact)},
      {250, "\r\nPANIC! Problem trying to access RA / DBRIDGE call information files!" +
                std::string(kContact)},
      {99, "\r\n"},  // a code with no entry writes only the frame
  };
  for (const FatalCase& c : cases) {
    RecordingConsole sink;
    ScreenConsole console(sink);
    console.SetColor(kWhite);
    EXPECT_EQ(FatalError(console, c.code, {"C:\\RA\\", "C:\\RA\\NODELIST"}), c.code);
    std::string all;
    for (const auto& piece : sink.pieces) all += piece.text;
    std::string aborting = "Aborting! (" + std::to_string(c.code) + ")\r\n";
    EXPECT_EQ(all, c.message + aborting + "\r\n") << c.code;
    EXPECT_EQ(sink.TextWithAttr(0x0F), c.message + "\r\n") << c.code;
    EXPECT_EQ(sink.TextWithAttr(0x8C), aborting) << "blinking light red";
    EXPECT_EQ(console.attribute(), 0x0F);
    EXPECT_EQ(sink.events.back(), "cursor") << "the cursor is shown again";
  }
}

TEST(FatalErrorTest, MissingNodelistStopHasItsOwnTextAndCode10) {
  RecordingConsole sink;
  ScreenConsole console(sink);
  console.SetColor(kWhite);
  EXPECT_EQ(MissingNodelistStop(console, "NODELIST.362", "C:\\RA\\NODELIST"), 10);
  EXPECT_EQ(sink.PlainText(),
            "\nPANIC! Can't find NODELIST.362 in path C:\\RA\\NODELIST\n\n"
            "Please use RANODE.EXE before proceeding.\nAborting!\n\n");
  EXPECT_EQ(sink.TextWithAttr(0x8C), "Aborting!\r\n");
  EXPECT_EQ(sink.events.back(), "cursor");
}

TEST(ConsoleColorTest, BlinkComesAndGoesAndTheBackgroundStays) {
  RecordingConsole sink;
  ScreenConsole console(sink);
  console.SetAttribute(0x17);
  console.SetColor(28);
  EXPECT_EQ(console.attribute(), 0x9C);
  console.SetColor(15);
  EXPECT_EQ(console.attribute(), 0x1F);
  console.SetColor(16);
  EXPECT_EQ(console.attribute(), 0x90);
}

TEST(ScreenConsoleTest, WritesWrapAndScrollInsideTheArea) {
  RecordingConsole sink;
  ScreenConsole console(sink);
  console.SetArea(Rect{6, 20, 10, 21}, 6, 20);
  console.Write("abcdefg\r\nxy");
  // "abcde" fills row 20, "fg" wraps to row 21; the line end scrolls the area.
  EXPECT_EQ(console.screen().At(6, 20).ch, 'f');
  EXPECT_EQ(console.screen().At(7, 20).ch, 'g');
  EXPECT_EQ(console.screen().At(6, 21).ch, 'x');
  EXPECT_EQ(console.screen().At(8, 21).ch, ' ');
  EXPECT_EQ(console.screen().At(5, 20).ch, ' ') << "nothing outside the area";
  EXPECT_EQ(console.cursor_x(), 8);
  EXPECT_EQ(console.cursor_y(), 21);
}

}  // namespace
}  // namespace logtally
