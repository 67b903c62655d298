// What the FTP browse dialog needs below its window: the server history "ftps.txt" of the
// program folder and the expansion of a chosen remote folder into files to check.
#pragma once

#include "FtpList.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quarvik {

inline constexpr char kFtpHistoryFile[] = "ftps.txt";

// The server names of the history, newest first, each without its line end; none when the
// file is missing.
std::vector<std::string> LoadFtpHistory();

// Rewrites the history after a connection to server: the server first when it is not among the
// entries yet (an entry already there keeps its place), then the old entries, 100 names at most.
// Written through a temporary file; false when it could not be written (the old file stays).
bool SaveFtpHistory(const std::string& server, const std::vector<std::string>& entries);

struct FtpCandidate {
    std::string address;  // "ftp://user:password@server:port/path"
    int64_t llFileSize;
};

// Every file directly in folder on the server (sub-folders are skipped), as candidates for the
// manual list; false with the reason when the folder could not be listed.
bool ExpandFtpFolder(const FtpAddress& server, const std::string& folder, std::vector<FtpCandidate>& files,
                     const FtpTimeouts& timeouts = {}, std::string* error = nullptr);

}  // namespace quarvik
