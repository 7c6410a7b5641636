#ifndef LOGTALLY_BASE_BBS_FILE_NAMES_H_
#define LOGTALLY_BASE_BBS_FILE_NAMES_H_

// The names of the files of RemoteAccess and D'Bridge that a run reads, and
// of the scratch file it deletes, for the run and the check alike. Each is
// spelt as the DOS program joined it to its directory: the spelling is what
// a host without letter case in its names is asked for, and it shows in
// every message that names the path ("C:\DB\Dbridge.Dl1"). A label is the
// name as the texts write the file on its own, where the two differ.

#include <string_view>

namespace logtally {

// RemoteAccess's configuration, joined to the RemoteAccess directory.
inline constexpr std::string_view kConfigName = "CONFIG.RA";
// The same file as the search along the PATH looks for it.
inline constexpr std::string_view kConfigSearchName = "Config.Ra";
// D'Bridge's configuration: only looked for, to find the D'Bridge directory.
inline constexpr std::string_view kDBridgeSearchName = "Dbridge.Prm";

// The nodelist index, joined to the nodelist directory after a "\".
inline constexpr std::string_view kNodeIncName = "NODEINC.RA";
inline constexpr std::string_view kNodeIdxName = "NODEIDX.RA";

// RemoteAccess's callers of the day, joined to its directory after a "\".
inline constexpr std::string_view kLastCallName = "Lastcall.Bbs";
inline constexpr std::string_view kLastCallLabel = "LASTCALL.BBS";

// D'Bridge's logs of the sessions made and received, joined to the D'Bridge
// directory.
inline constexpr std::string_view kOutboundLogName = "Dbridge.Dl1";
inline constexpr std::string_view kOutboundLogLabel = "DBRIDGE.DL1";
inline constexpr std::string_view kInboundLogName = "Dbridge.Dl2";
inline constexpr std::string_view kInboundLogLabel = "DBRIDGE.DL2";

// The program's scratch file, in the current directory.
inline constexpr std::string_view kScratchFileName = "LOGTALLY.$1$";

}  // namespace logtally

#endif  // LOGTALLY_BASE_BBS_FILE_NAMES_H_
