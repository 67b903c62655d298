// FTP addresses as sub-tasks, file lists and the checker carry them:
// "ftp://user:password@server:port/path".
//
// User and password are percent-encoded when an address is formed (RFC 3986 user
// information), so that any character of them ('/', '@', ':', '%', non-ASCII ...) survives
// the round trip and FFmpeg's ftp protocol reads them the same way. The path is kept as
// written. Such an address carries the password: it is shown to people only in its display
// form (DisplayFileName, FileDisplay.h).
#pragma once

#include <string>
#include <string_view>

namespace quarvik {

// The parts of an address, user and password decoded. path keeps its leading "/".
struct FtpAddress {
    std::string server;  // an IPv6 server without its brackets
    int port = 21;
    std::string user;
    std::string password;
    std::string path;
};

// False unless the address names the ftp scheme (any case), a server and an object path, and
// any port is a number up to 65535. Port 0 (or none) becomes 21. A '%' that is not followed by
// two hexadecimal digits is taken as itself.
bool ParseFtpAddress(std::string_view address, FtpAddress& out);

enum class FtpUserInfo {
    kUserAndPassword,  // "ftp://user:password@server:port/path", what a download needs
    kUserOnly,         // "ftp://user@server:port/path" ("ftp://server:port/path" without a user)
};

// The address of these parts; path gets a leading "/". A server with ':' is bracketed.
std::string MakeFtpAddress(const FtpAddress& address, FtpUserInfo userInfo = FtpUserInfo::kUserAndPassword);

}  // namespace quarvik
