#ifndef LOGTALLY_TOOLS_SAMPLE_BBS_H_
#define LOGTALLY_TOOLS_SAMPLE_BBS_H_

// A small RemoteAccess + D'Bridge system whose activity is dated on the day
// given: the bundled sample BBS, and the tree of the whole-run tests. Drive
// C: holds RA\ (CONFIG.RA, LASTCALL.BBS, NODELIST\, TXT\) and DB\ (the
// D'Bridge logs); run it with LOGTALLY=C:\RA and DB=C:\DB.

#include <string>
#include <utility>
#include <vector>

#include "bbs_records.h"

namespace logtally::records {

// One entry of a tree: a file with its bytes, or an empty directory.
struct SampleFile {
  std::string path;  // relative to drive C:'s directory, "/"-separated
  std::string bytes;
  bool is_directory = false;
};

// The keyword lines of the sample nodelist that the index points at, and
// the nodes listed under them.
inline std::string SampleNodelist(std::vector<NodeIdx>* index) {
  struct Line {
    const char* text;
    int entry_type;  // -1: not indexed
    int number;
  };
  const Line lines[] = {
      {";A Sample Nodelist for the bundled BBS -- Day number 001 : 00000", -1, 0},
      {"Zone,1,North_America_Zone,Somewhere_USA,Zone_Coordinator,1-800-555-0100,9600,CM,XA", 0, 1},
      {"Host,106,Houston_Area_Net,Houston_TX,Net_Coordinator,1-713-555-0106,9600,CM", 1, 106},
      {",1,Lone_Star_Mail,Houston_TX,Tex_Ritter,1-713-555-0101,9600,CM,XA", -1, 0},
      {",2,Bayou_City_BBS,Houston_TX,Jean_Lafitte,1-713-555-0102,2400", -1, 0},
      {"Zone,2,Europe_Zone,Europe,Zone_Coordinator,31-20-555-0200,9600,CM", 0, 2},
      {"Region,24,Germany_Region,Germany,Region_Coordinator,49-30-555-0024,9600,CM", 1, 24},
      {"Host,2448,Ruhrgebiet_Net,Essen,Net_Coordinator,49-201-555-2448,9600,CM", 1, 2448},
      {"Hub,100,Essen_Hub,Essen,Hub_Coordinator,49-201-555-2100,9600,CM", -1, 0},
      {",101,Kohlenpott_Box,Bochum,Gustav_Gans,49-234-555-2101,9600", -1, 0},
      {"Pvt,102,Zeche_Zollverein,Essen,Anna_Kumpel,-Unpublished-,9600", -1, 0},
      {"Host,254,Amsterdam_Net,Amsterdam,Net_Coordinator,31-20-555-0254,9600,CM", 1, 254},
      {",100,Grachten_Point,Amsterdam,Jan_de_Vries,31-20-555-0300,9600,CM", -1, 0},
      {",7,Tulip_Board,Haarlem,Piet_Bloem,31-23-555-0007,2400", -1, 0},
  };
  std::string text;
  for (const Line& line : lines) {
    if (line.entry_type >= 0) {
      NodeIdx entry;
      entry.entry_type = uint8_t(line.entry_type);
      entry.number = uint16_t(line.number);
      entry.file_number = 1;
      entry.line_offset = int32_t(text.size());
      index->push_back(entry);
    }
    text += line.text;
    text += "\r\n";
  }
  text += '\x1A';
  return text;
}

inline std::vector<SampleFile> SampleBbs(int year, int month, int day) {
  std::vector<SampleFile> files;
  files.push_back({"RA/CONFIG.RA", Encode(StandardConfig("The Sample BBS", "Sam Sysop", 1))});

  const LastCall callers[] = {
      {1, "Sam Sysop", "Houston, TX", 0, 1523, "07:58", "08:20", 0},
      {2, "Mary Ellen Carter", "Galveston, TX", 14400, 87, "09:12", "09:40", 0},
      {1, "Joe Modem", "Pasadena, TX", 2400, 3, "11:05", "11:22", 0},
      {2, "Rita Rutherford-Wilkinson", "Baytown, Texas, USA", 9600, 12345, "13:30", "14:01", 0},
      {1, "Quiet Quentin", "Somewhere", 2400, 40, "15:00", "15:10", 1},
      {2, "Bob Baud", "League City, TX", 19200, 255, "18:45", "19:15", 0},
  };
  std::string lastcall;
  for (const LastCall& c : callers) lastcall += Encode(c);
  files.push_back({"RA/LASTCALL.BBS", lastcall});

  std::string today = DateText(year, month, day);
  std::string yesterday = DateText(year, month, day > 1 ? day - 1 : 28);
  if (day == 1) yesterday = DateText(year - 1, 12, 28);
  const MailLog outbound[] = {
      {yesterday, "0000", 0, 0, 0, 0, 0, 0, 0},  // the log's first record
      {yesterday, "2330", 2, 254, 100, 0, 1200, 800, 95},
      {today, "0105", 2, 254, 100, 0, 45210, 128934, 312},
      {today, "0330", 1, 106, 1, 0, 2048, 0, 40},
      {today, "0600", 2, 2448, 102, 0, 870122, 15230, 3725},
      {today, "0915", 2, 254, 7, 3, 0, 512, 18},
  };
  std::string dl1;
  for (const MailLog& m : outbound) dl1 += Encode(m, false);
  files.push_back({"DB/DBRIDGE.DL1", dl1});

  const MailLog inbound[] = {
      {yesterday, "0000", 0, 0, 0, 0, 0, 0, 0},
      {today, "0210", 2, 2448, 101, 0, 3300, 98000, 201},
      {today, "0445", 1, 106, 2, 0, 0, 7700, 63},
      {today, "1130", 3, 633, 1, 0, 1000, 2000, 30},
  };
  std::string dl2;
  for (const MailLog& m : inbound) dl2 += Encode(m, true);
  files.push_back({"DB/DBRIDGE.DL2", dl2});

  std::vector<NodeIdx> index;
  files.push_back({"RA/NODELIST/NODELIST.001", SampleNodelist(&index)});
  files.push_back({"RA/NODELIST/NODEINC.RA", EncodeNodeInc("NODELIST.001")});
  std::string idx;
  for (const NodeIdx& e : index) idx += Encode(e);
  files.push_back({"RA/NODELIST/NODEIDX.RA", idx});
  files.push_back({"RA/TXT/README.TXT", "The bulletin lands here.\r\n"});
  return files;
}

// An empty day: `config` in C:\RA\CONFIG.RA, its report directory
// C:\RA\TXT, an empty nodelist index in C:\RA\NODELIST, D'Bridge in C:\DB
// with no logs, and no LASTCALL.BBS.
inline std::vector<SampleFile> EmptyDayBbs(const Config& config) {
  return {{"RA/CONFIG.RA", Encode(config)},
          {"RA/TXT", "", true},
          {"RA/NODELIST/NODEINC.RA", ""},
          {"RA/NODELIST/NODEIDX.RA", ""},
          {"DB", "", true}};
}

}  // namespace logtally::records

#endif  // LOGTALLY_TOOLS_SAMPLE_BBS_H_
