#pragma once
// The catalogue of step trace lines that are matched byte for byte: by the
// tests of every workflow, by whoever compares trace files of two runs, and
// by the tools that read them.  Their spelling is the system's own and must
// stay as it is, misspellings, odd capitals and trailing spaces included
// ("faile", "WIAstop" beside "WIAStart", "sleep 1sec "): "correcting" one
// breaks every reader that matches it.  New code uses these constants
// rather than writing a line again.
#include <string_view>

namespace refloq::link::trace_lines {

// The link's TCP data phases.
inline constexpr std::string_view kRecvDataTimeOut = "==>recv data time out";
inline constexpr std::string_view kOutRecvDataDoWhile =
    "==>Out recv data do-while";
inline constexpr std::string_view kInSendDataDoWhile =
    "==>In send data do-while";
inline constexpr std::string_view kSendDataStart = "==>Send data start";
inline constexpr std::string_view kSendDataEnd = "==>Send data end";
inline constexpr std::string_view kSendDataTimeOut = "==>Send data time out";
inline constexpr std::string_view kOutSendDataDoWhile =
    "==>Out send data do-while";

// The lines of the update job's step pattern.
inline constexpr std::string_view kOpenConnectStart = "==>Open connect start";
inline constexpr std::string_view kOpenConnectFinish = "==>Open connect finish";
inline constexpr std::string_view kOpenConnectSuccess =
    "==>Open connect success";
inline constexpr std::string_view kCloseConnectStart = "==>Close connect start";
inline constexpr std::string_view kCloseConnectFinish =
    "==>Close connect finish";
inline constexpr std::string_view kCloseConnectFail = "==>Close connect fail";
inline constexpr std::string_view kStopRequestedReturn =
    "==>Stop requested return";
inline constexpr std::string_view kSendUnlockCmdStart =
    "==>Send REFLOQ_UNLOCK_SCANNER cmd start";
inline constexpr std::string_view kSendUnlockCmdFinish =
    "==>Send REFLOQ_UNLOCK_SCANNER cmd finish";
inline constexpr std::string_view kControlPipeUnlockStart =
    "==>Control pipe unlock start";
inline constexpr std::string_view kControlPipeUnlockFinish =
    "==>Control pipe unlock finish";

}  // namespace refloq::link::trace_lines
