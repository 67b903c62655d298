// The FTP client, listing, watcher and download worker against real peers on 127.0.0.1 only: a
// pyftpdlib server started per test (and a variant of it that lists in the DOS style without
// MLSD), vsftpd for a local user whose login folder is not "/", and a scripted server of our
// own for protocol edge cases.
#include "FtpClient.h"
#include "FtpBrowse.h"
#include "FileDisplay.h"
#include "FtpSource.h"
#include "PyFtpServer.h"
#include "Settings.h"
#include "SubTaskList.h"
#include "TaskSetup.h"
#include "TempHome.h"
#include "TextField.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace quarvik {
namespace {

namespace fs = std::filesystem;

constexpr char kUser[] = "quser";
constexpr char kPass[] = "qpass";
// Every character that delimits an address, in a user name and a password.
constexpr char kOddUser[] = "o:p/@%x";
constexpr char kOddPass[] = "pa/ss@:%41?#";

// A server without MLSD whose LIST lines are in the DOS/IIS style, from the folder itself or,
// with a second argument, the bytes of that file whatever the folder holds.
const char kDosServerScript[] = R"(
import os, sys, time
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
fixed = open(sys.argv[2], "rb").read() if len(sys.argv) > 2 else None
class DosHandler(FTPHandler):
    proto_cmds = {k: v for k, v in FTPHandler.proto_cmds.items() if k not in ("MLSD", "MLST")}
    def ftp_LIST(self, path):
        if not self.fs.isdir(path):
            self.respond("550 No such folder.")
            return
        data = fixed
        if data is None:
            lines = []
            for name in sorted(os.listdir(path)):
                full = os.path.join(path, name)
                when = time.strftime("%m-%d-%y  %I:%M%p", time.gmtime(os.stat(full).st_mtime))
                size = "<DIR>         " if os.path.isdir(full) else "%14d" % os.path.getsize(full)
                lines.append("%s       %s %s\r\n" % (when, size, name))
            data = "".join(lines).encode()
        self.push_dtp_data(data, isproducer=False, cmd="LIST")
        return path
a = DummyAuthorizer()
a.add_user("quser", "qpass", sys.argv[1], perm="elr")
DosHandler.authorizer = a
s = FTPServer(("127.0.0.1", 0), DosHandler)
print(s.address[1], flush=True)
s.serve_forever()
)";

// One control connection of the scripted server; every wait is bounded.
class Peer {
public:
    explicit Peer(int fd) : m_fd(fd) {}
    ~Peer() { ::close(m_fd); }
    void Say(const std::string& text) { ::send(m_fd, (text + "\r\n").data(), text.size() + 2, MSG_NOSIGNAL); }
    // The next command line, "" when the client closed or 5 s passed.
    std::string Hear()
    {
        for (;;) {
            const size_t nl = m_in.find('\n');
            if (nl != std::string::npos) {
                std::string line = m_in.substr(0, nl);
                m_in.erase(0, nl + 1);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                heard.push_back(line);
                return line;
            }
            pollfd p{m_fd, POLLIN, 0};
            char buf[512];
            if (::poll(&p, 1, 5000) != 1)
                return "";
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
            if (n <= 0)
                return "";
            m_in.append(buf, static_cast<size_t>(n));
        }
    }
    // Answers the usual logon and transfer commands until RETR; the data socket connected to
    // the client's PORT then, or -1.
    int ServeUntilRetr(int64_t size)
    {
        Say("220 ready");
        int dataPort = 0;
        for (std::string line = Hear(); !line.empty(); line = Hear()) {
            const std::string verb = line.substr(0, 4);
            if (verb == "USER")
                Say("331 password");
            else if (verb == "PASS")
                Say("230 in");
            else if (verb == "TYPE")
                Say("200 binary");
            else if (verb == "SIZE")
                Say("213 " + std::to_string(size));
            else if (verb == "REST")
                Say("350 restart");
            else if (verb == "PORT") {
                int h[6] = {};
                std::sscanf(line.c_str() + 5, "%d,%d,%d,%d,%d,%d", &h[0], &h[1], &h[2], &h[3], &h[4], &h[5]);
                dataPort = h[4] * 256 + h[5];
                Say("200 port");
            } else if (verb == "RETR") {
                Say("150 opening");
                const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in to{};
                to.sin_family = AF_INET;
                to.sin_port = htons(static_cast<uint16_t>(dataPort));
                to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0)
                    return fd;
                ::close(fd);
                return -1;
            } else
                Say("502 no");
        }
        return -1;
    }
    std::vector<std::string> heard;

private:
    int m_fd;
    std::string m_in;
};

// A listening socket on 127.0.0.1 whose single connection is served by a script on a thread.
class ScriptedServer {
public:
    explicit ScriptedServer(std::function<void(Peer&)> script)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(m_listen, 1);
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this, script] {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 10000) != 1)
                return;
            Peer peer(::accept(m_listen, nullptr, nullptr));
            script(peer);
            m_heard = peer.heard;
        });
    }
    ~ScriptedServer() { Join(); }
    void Join()
    {
        if (m_thread.joinable())
            m_thread.join();
        if (m_listen >= 0)
            ::close(m_listen);
        m_listen = -1;
    }
    int Port() const { return m_port; }
    std::string Address(const std::string& path) const
    {
        return "ftp://u:p@127.0.0.1:" + std::to_string(m_port) + path;
    }
    // What the client sent; valid after Join().
    const std::vector<std::string>& Heard() const { return m_heard; }

private:
    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
    std::vector<std::string> m_heard;
};

constexpr FtpTimeouts kShort{500, 500, 500};


std::string Pattern(size_t size)
{
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 7 + i / 8191) & 0xff);
    return data;
}

void WriteFile(const std::string& path, const std::string& data)
{
    std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

void Resize(const std::string& path, int64_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

// vsftpd from Debian on 127.0.0.1, for a local user whose login folder is its home, not "/".
// Needs root (the user is created for the test and removed after it); Reason() says why the
// server is not there.
class Vsftpd {
public:
    static constexpr char kUser[] = "quarvikftp";
    static constexpr char kPassword[] = "Qv-ftp-9";

    Vsftpd()
    {
        if (::geteuid() != 0) {
            m_reason = "creating its local user needs root";
            return;
        }
        if (::access("/usr/sbin/vsftpd", X_OK) != 0) {
            m_reason = "/usr/sbin/vsftpd is missing (Debian package vsftpd)";
            return;
        }
        char dir[] = "/tmp/quarvik-vsftpd-XXXXXX";
        if (!::mkdtemp(dir)) {
            m_reason = "no temporary folder";
            return;
        }
        // The user reads its home after logon: every folder above it must be open to it.
        m_root = dir;
        fs::permissions(m_root, fs::perms(0755));
        fs::create_directories(m_root + "/empty");
        fs::create_directories(Home());
        RemoveUser();
        const std::string add = "/usr/sbin/useradd -M -d " + Home() + " -s /bin/sh " + kUser +
                                " >/dev/null 2>&1 && echo " + kUser + ":" + kPassword +
                                " | /usr/sbin/chpasswd >/dev/null 2>&1";
        m_userMade = std::system(add.c_str()) == 0;
        if (!m_userMade) {
            m_reason = "useradd or chpasswd failed";
            return;
        }
        const int port = FreePort();
        std::ofstream(m_root + "/vsftpd.conf")
            << "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" << port
            << "\nbackground=NO\nanonymous_enable=NO\nlocal_enable=YES\nwrite_enable=NO\nchroot_local_user=NO\n"
               "pasv_enable=YES\npasv_address=127.0.0.1\nport_enable=YES\nconnect_from_port_20=NO\n"
               "seccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\npam_service_name=vsftpd\n"
               "xferlog_enable=NO\nsecure_chroot_dir="
            << m_root << "/empty\nvsftpd_log_file=" << m_root << "/log\n";
        m_pid = ::fork();
        if (m_pid == 0) {
            ::setpgid(0, 0);  // its session processes go with it
            const int out = ::open((m_root + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, 1);
            ::dup2(out, 2);
            ::execl("/usr/sbin/vsftpd", "vsftpd", (m_root + "/vsftpd.conf").c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Ready when it greets, within 10 s; of use when the user can log on.
        CFTPClient probe(FtpTimeouts{500, 2000, 500});
        bool greeted = false;
        for (int attempt = 0; attempt < 100 && !greeted; ++attempt) {
            greeted = probe.Connect("127.0.0.1", port);
            if (!greeted)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!greeted)
            m_reason = "vsftpd did not start: " + ReadFile(m_root + "/out");
        else if (!probe.Logon(kUser, kPassword))
            m_reason = "the local user cannot log on to vsftpd: " + probe.LastReply();
        else
            m_port = port;
    }
    ~Vsftpd()
    {
        if (m_pid > 0) {
            ::kill(-m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_userMade)
            RemoveUser();
        if (!m_root.empty())
            fs::remove_all(m_root);
    }
    const std::string& Reason() const { return m_reason; }
    int Port() const { return m_port; }
    std::string Home() const { return m_root + "/home"; }

private:
    static void RemoveUser() { std::system((std::string("/usr/sbin/userdel ") + kUser + " >/dev/null 2>&1").c_str()); }
    static int FreePort()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        ::close(fd);
        return ntohs(addr.sin_port);
    }

    std::string m_root;
    std::string m_reason;
    bool m_userMade = false;
    pid_t m_pid = -1;
    int m_port = 0;
};

TEST(FtpParsing, AddressesAndListingLines)
{
    FtpAddress a;
    ASSERT_TRUE(ParseFtpAddress("FTP://me:s@cret@host.example:2121/in/a b.ts", a));
    EXPECT_EQ(a.user, "me");
    EXPECT_EQ(a.password, "s@cret");
    EXPECT_EQ(a.server, "host.example");
    EXPECT_EQ(a.port, 2121);
    EXPECT_EQ(a.path, "/in/a b.ts");
    ASSERT_TRUE(ParseFtpAddress("ftp://host:0/x", a));
    EXPECT_EQ(a.port, 21);
    EXPECT_TRUE(a.user.empty());
    EXPECT_FALSE(ParseFtpAddress("ftp://host", a));
    EXPECT_FALSE(ParseFtpAddress("http://host/x", a));
    EXPECT_FALSE(ParseFtpAddress("ftp://host:99999/x", a));
    EXPECT_EQ(FtpListKey({"h", 21, "me", "pw", "/a.ts"}), "ftp://me@h:21/a.ts");
    EXPECT_EQ(FtpListKey({"h", 21, "", "", "/a.ts"}), "ftp://h:21/a.ts");

    struct Case {
        const char* line;
        bool ok;
        const char* name;
        bool folder;
        int64_t size;
        int64_t time;
    };
    const Case cases[] = {
        {"type=file;size=12345;modify=20240102030405; clip one.mxf", true, "clip one.mxf", false, 12345, 1704164645},
        {"Type=dir;Modify=20240102030405;perm=el; news", true, "news", true, 0, 1704164645},
        {"type=cdir; .", false, "", false, 0, 0},
        {"type=OS.unix=slink:/x; link", false, "", false, 0, 0},
    };
    for (const Case& c : cases) {
        FtpEntry e;
        const bool ok = ParseMlsdLine(c.line, e);
        ASSERT_EQ(ok, c.ok) << c.line;
        if (!ok)
            continue;
        EXPECT_EQ(e.name, c.name) << c.line;
        EXPECT_EQ(e.bFolder, c.folder) << c.line;
        EXPECT_EQ(e.llSize, c.size) << c.line;
        EXPECT_EQ(e.tmModified, c.time) << c.line;
    }

    // The time column of LIST lines, Unix and DOS style, as the server's clock reads it.
    const int64_t now = 1718000000;  // 2024-06-10
    const std::pair<const char*, int64_t> times[] = {
        {"Jun 01 12:34", 1717245240},       {"Dec 31 23:00", 1704063600},  // last year's December
        {"Jan 05  2021", 1609804800},       {"12-09-26  10:15AM", 1796811300},
        {"12-09-26  10:15PM", 1796854500},  {"12-09-26  12:05AM", 1796774700},
        {"01-31-99  12:30PM", 917785800},   {"12-09-2026  22:15", 1796854500},
        {"Foo 01 12:34", 0},                {"", 0},
    };
    for (const auto& [text, expected] : times)
        EXPECT_EQ(ParseListTime(text, now), expected) << text;
}

class FtpServerTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        root_ = HomeFile("root");
        cache_ = HomeFile("cache");
        fs::create_directories(root_ + "/sub");
        fs::create_directories(cache_);
        ASSERT_TRUE(WriteSetting(kCachePath, cache_));
        server_ = std::make_unique<PyFtpServer>(root_);
        ASSERT_GT(server_->Port(), 0) << "pyftpdlib did not start (python3-pyftpdlib installed?)";
    }
    void TearDown() override
    {
        server_.reset();
        TempHomeTest::TearDown();
    }
    std::string Address(const std::string& path, bool anonymous = false) const
    {
        const std::string who = anonymous ? "" : std::string(kUser) + ":" + kPass + "@";
        return "ftp://" + who + "127.0.0.1:" + std::to_string(server_->Port()) + path;
    }
    MonObj_t Target(const char* user, const char* pass) const
    {
        MonObj_t t{};
        t.nID = 3;
        t.nType = kTargetFtp;
        t.nTimeSpan = 1;
        CopyField(t.szIp, "127.0.0.1");
        t.nPort = server_->Port();
        CopyField(t.szUser, user);
        CopyField(t.szPasswd, pass);
        CopyField(t.szPath, "/sub");
        return t;
    }

    std::string root_, cache_;
    std::unique_ptr<PyFtpServer> server_;
};

TEST_F(FtpServerTest, DownloadsWholeOrLimitedInBothModesAndAsAnonymous)
{
    const std::string data = Pattern(2 * 1024 * 1024 + 123);
    WriteFile(root_ + "/sub/clip.ts", data);
    const std::string local = cache_ + "/x.tmp";
    for (const bool passive : {false, true}) {
        for (const bool anonymous : {false, true}) {
            SCOPED_TRACE(std::string(passive ? "passive" : "active") + (anonymous ? " anonymous" : " user"));
            std::vector<int> percents;
            FtpDownloadControl control;
            control.passive = passive;
            control.progress = [&](int p) { percents.push_back(p); };
            std::string error;
            control.error = &error;
            ASSERT_TRUE(DownloadFile(Address("/sub/clip.ts", anonymous), local, -1, control)) << error;
            EXPECT_EQ(ReadFile(local), data);
            ASSERT_FALSE(percents.empty());
            EXPECT_EQ(percents.back(), 100);
            EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
        }
    }
    // A file smaller than the fetch limit arrives whole and counts as fetched.
    ASSERT_TRUE(DownloadFile(Address("/sub/clip.ts"), local, 4194304));
    EXPECT_EQ(ReadFile(local), data);
    // A larger one is cut at exactly the limit.
    ASSERT_TRUE(DownloadFile(Address("/sub/clip.ts"), local, 1000000));
    EXPECT_EQ(ReadFile(local), data.substr(0, 1000000));

    std::string error;
    FtpDownloadControl wrong;
    wrong.error = &error;
    EXPECT_FALSE(DownloadFile("ftp://quser:bad@127.0.0.1:" + std::to_string(server_->Port()) + "/sub/clip.ts",
                              local, -1, wrong));
    EXPECT_EQ(error, kFtpLogonFailed);
    EXPECT_FALSE(DownloadFile(Address("/sub/missing.ts"), local, -1));
    // A stop already set fails the download rather than finishing it.
    FtpDownloadControl stopped;
    stopped.stopRequested = [] { return true; };
    EXPECT_FALSE(DownloadFile(Address("/sub/clip.ts"), local, -1, stopped));
}

TEST_F(FtpServerTest, ReservedCharactersInUserAndPasswordReachTheServer)
{
    const std::string data = Pattern(300000);
    WriteFile(root_ + "/sub/clip.ts", data);
    const FtpAddress server{"127.0.0.1", server_->Port(), kOddUser, kOddPass, "/"};
    std::vector<FtpCandidate> files;
    ASSERT_TRUE(ExpandFtpFolder(server, "/sub", files));
    ASSERT_EQ(files.size(), 1u);
    const std::string local = cache_ + "/x.tmp";
    std::string error;
    FtpDownloadControl control;
    control.error = &error;
    ASSERT_TRUE(DownloadFile(files[0].address, local, -1, control)) << error;
    EXPECT_EQ(ReadFile(local), data);
    EXPECT_EQ(DisplayFileName(files[0].address), "ftp://127.0.0.1/sub/clip.ts");
}

TEST_F(FtpServerTest, RemoteSizeIsTheOneADownloadWouldGet)
{
    WriteFile(root_ + "/sub/clip.ts", Pattern(123457));
    int64_t size = 0;
    std::string error;
    ASSERT_TRUE(FtpRemoteSize(Address("/sub/clip.ts"), size, {}, &error)) << error;
    EXPECT_EQ(size, 123457);
    ASSERT_TRUE(FtpRemoteSize(Address("/sub/clip.ts", true), size));
    EXPECT_EQ(size, 123457);
    EXPECT_FALSE(FtpRemoteSize(Address("/sub/missing.ts"), size));
    EXPECT_FALSE(FtpRemoteSize("ftp://quser:bad@127.0.0.1:" + std::to_string(server_->Port()) + "/sub/clip.ts", size,
                               {}, &error));
    EXPECT_EQ(error, kFtpLogonFailed);
    EXPECT_FALSE(FtpRemoteSize(Address("/"), size));
}

TEST_F(FtpServerTest, ListsFoldersFilesSizesAndTimes)
{
    WriteFile(root_ + "/sub/a.ts", "12345");
    fs::create_directories(root_ + "/sub/inner");
    std::vector<FtpEntry> entries;
    FtpAddress server{"127.0.0.1", server_->Port(), kUser, kPass, "/"};
    ASSERT_TRUE(ListFtpFolder(server, "/sub", entries));
    ASSERT_EQ(entries.size(), 2u);
    std::sort(entries.begin(), entries.end(), [](const FtpEntry& x, const FtpEntry& y) { return x.name < y.name; });
    EXPECT_EQ(entries[0].name, "a.ts");
    EXPECT_FALSE(entries[0].bFolder);
    EXPECT_EQ(entries[0].llSize, 5);
    EXPECT_NEAR(static_cast<double>(entries[0].tmModified), static_cast<double>(std::time(nullptr)), 120.0);
    EXPECT_EQ(entries[1].name, "inner");
    EXPECT_TRUE(entries[1].bFolder);
    // Without a user the listing logs on as anonymous.
    ASSERT_TRUE(ListFtpFolder({"127.0.0.1", server_->Port(), "", "", "/"}, "sub", entries));
    EXPECT_EQ(entries.size(), 2u);
}

TEST_F(FtpServerTest, ChosenFolderExpandsToItsOwnFilesOnly)
{
    WriteFile(root_ + "/sub/a.ts", "12345");
    WriteFile(root_ + "/sub/b c.mxf", "1234567");
    fs::create_directories(root_ + "/sub/inner");
    WriteFile(root_ + "/sub/inner/deep.ts", "1");
    const FtpAddress server{"127.0.0.1", server_->Port(), kUser, kPass, "/"};
    std::vector<FtpCandidate> files;
    ASSERT_TRUE(ExpandFtpFolder(server, "/sub", files));
    std::sort(files.begin(), files.end(), [](const FtpCandidate& x, const FtpCandidate& y) { return x.address < y.address; });
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].address, Address("/sub/a.ts"));
    EXPECT_EQ(files[0].llFileSize, 5);
    EXPECT_EQ(files[1].address, Address("/sub/b c.mxf"));
    EXPECT_EQ(files[1].llFileSize, 7);
    std::string error;
    EXPECT_FALSE(ExpandFtpFolder(FtpAddress{"127.0.0.1", server_->Port(), kUser, "bad", "/"}, "/sub", files, {}, &error));
    EXPECT_FALSE(error.empty());
}

using FtpHistoryTest = TempHomeTest;

TEST_F(FtpHistoryTest, ServerHistoryKeepsAHundredNamesAndOldPlaces)
{
    EXPECT_TRUE(LoadFtpHistory().empty());
    ASSERT_TRUE(SaveFtpHistory("10.0.0.1", {}));
    ASSERT_TRUE(SaveFtpHistory("10.0.0.2", LoadFtpHistory()));
    EXPECT_EQ(LoadFtpHistory(), (std::vector<std::string>{"10.0.0.2", "10.0.0.1"}));
    // A name already there keeps its place.
    ASSERT_TRUE(SaveFtpHistory("10.0.0.1", LoadFtpHistory()));
    EXPECT_EQ(LoadFtpHistory(), (std::vector<std::string>{"10.0.0.2", "10.0.0.1"}));
    std::vector<std::string> many;
    for (int i = 0; i < 120; ++i)
        many.push_back("host" + std::to_string(i));
    ASSERT_TRUE(SaveFtpHistory("new", many));
    const std::vector<std::string> kept = LoadFtpHistory();
    ASSERT_EQ(kept.size(), 100u);
    EXPECT_EQ(kept.front(), "new");
    EXPECT_EQ(kept.back(), "host98");
    // Windows line ends from an old file are cut.
    WriteFile(HomeFile("ftps.txt"), "a\r\nb\r\n");
    EXPECT_EQ(LoadFtpHistory(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(FtpServerTest, WatcherOffersAFileOnceItStopsGrowingAndNeverAgainAfterARestart)
{
    const std::string growing = root_ + "/sub/growing.ts";
    Resize(growing, 15000000);
    Resize(root_ + "/sub/small.ts", 9000000);
    std::vector<std::string> offered;
    const auto onFound = [&](const AcFtpFileItem_t&, const std::string& address) { offered.push_back(address); };
    const std::string expected = Address("/sub/growing.ts");
    {
        CFtpSource source(Target(kUser, kPass), onFound);
        ASSERT_TRUE(source.Poll(100));  // first sighting
        EXPECT_TRUE(offered.empty());
        Resize(growing, 16000000);
        ASSERT_TRUE(source.Poll(101));  // still growing
        EXPECT_TRUE(offered.empty());
        ASSERT_TRUE(source.Poll(102));  // same size twice
        ASSERT_EQ(offered, std::vector<std::string>{expected});
        ASSERT_TRUE(source.Poll(103));
        EXPECT_EQ(offered.size(), 1u);
        const AcFtpFileItem_t* item = source.Find(FtpListKey({"127.0.0.1", server_->Port(), kUser, "", "/sub/growing.ts"}));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->nState, 1);
        EXPECT_EQ(std::string(item->szUrl).find(kPass), std::string::npos);
    }
    // A file first seen before a restart is offered at the first poll after it when unchanged.
    Resize(root_ + "/sub/later.ts", 12000000);
    {
        CFtpSource source(Target(kUser, kPass), onFound);
        ASSERT_TRUE(source.Poll(200));
    }
    CFtpSource restarted(Target(kUser, kPass), onFound);
    ASSERT_TRUE(restarted.Poll(300));
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[1], Address("/sub/later.ts"));
    // A dead server fails the poll without offering anything.
    server_.reset();
    EXPECT_FALSE(restarted.Poll(301));
    EXPECT_EQ(offered.size(), 2u);
}

class FtpDownloadWorkerTest : public FtpServerTest {
protected:
    // Puts address into the list as an FTP sub-task waiting for its download (state 4).
    void AddWaiting(CSubTaskList& list, const std::string& address, int64_t size)
    {
        const int row = list.Add(address, size, kTargetFtp);
        SubTaskInfo_t taken{};
        ASSERT_TRUE(list.TakeNextNew(taken));
        ThumbnailReport_t report{};
        report.nSerial = list.Row(row).nSerial;
        list.OnThumbnail(kThumbnailTaken, report);
        ASSERT_EQ(list.Row(row).nState, kSubTaskWaitDownload);
    }
    bool WaitUntilNot(const CSubTaskList& list, std::initializer_list<int32_t> states)
    {
        return home_.PumpWhile(
            [&] {
                for (int r = 0; r < list.Count(); ++r) {
                    if (std::find(states.begin(), states.end(), list.Row(r).nState) != states.end())
                        return true;
                }
                return false;
            },
            60000);
    }
    CEventLoop home_;
};

TEST_F(FtpDownloadWorkerTest, DownloadsIntoTheTasksCacheFolderOrFailsWithoutAServer)
{
    const std::string data = Pattern(300000);
    WriteFile(root_ + "/sub/clip.ts", data);
    CSubTaskList list(ListKind::kTask, 1, kTargetFtp);
    AddWaiting(list, Address("/sub/clip.ts"), static_cast<int64_t>(data.size()));
    // Nothing listens on this port once the probe socket is closed.
    ScriptedServer dead([](Peer&) {});
    const int deadPort = dead.Port();
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(deadPort));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
        ::close(fd);
    }
    dead.Join();
    AddWaiting(list, "ftp://u:p@127.0.0.1:" + std::to_string(deadPort) + "/sub/none.ts", 1);

    CWorkerThread worker;
    ASSERT_TRUE(worker.Start([&](CWorkerThread& self) { RunFtpDownloads(self, home_, list, kShort); }));
    EXPECT_TRUE(WaitUntilNot(list, {kSubTaskWaitDownload, kSubTaskDownloading}));
    worker.Stop(home_);

    EXPECT_EQ(list.Row(0).nState, kSubTaskWaitCheck);
    EXPECT_EQ(std::string(list.Row(0).szNewFilename), cache_ + "/task1/sub/clip.ts");
    EXPECT_TRUE(ReadFile(cache_ + "/task1/sub/clip.ts") == data);
    EXPECT_EQ(list.Row(1).nState, kSubTaskDownloadFailed);
    EXPECT_STREQ(SubTaskStateName(ListKind::kTask, list.Row(1).nState), "下载失败");

    std::string local;
    EXPECT_FALSE(FtpCachePath(1, "ftp://h/../etc/passwd", cache_, local));
    EXPECT_FALSE(FtpCachePath(1, "ftp://h/a.ts", "", local));
}

TEST_F(FtpDownloadWorkerTest, TwoTasksWhoseFilesShareARemotePathDownloadApart)
{
    // Two servers, each with its own /sub/clip.ts, watched by two tasks at once.
    const std::string first = Pattern(3 * 1024 * 1024);
    const std::string second(first.rbegin(), first.rend());
    WriteFile(root_ + "/sub/clip.ts", first);
    const std::string otherRoot = HomeFile("other");
    fs::create_directories(otherRoot + "/sub");
    WriteFile(otherRoot + "/sub/clip.ts", second);
    PyFtpServer other(otherRoot);
    ASSERT_GT(other.Port(), 0);
    CSubTaskList one(ListKind::kTask, 1, kTargetFtp), two(ListKind::kTask, 2, kTargetFtp);
    AddWaiting(one, Address("/sub/clip.ts"), static_cast<int64_t>(first.size()));
    AddWaiting(two, "ftp://quser:qpass@127.0.0.1:" + std::to_string(other.Port()) + "/sub/clip.ts",
               static_cast<int64_t>(second.size()));

    CWorkerThread workerOne, workerTwo;
    ASSERT_TRUE(workerOne.Start([&](CWorkerThread& self) { RunFtpDownloads(self, home_, one, kShort); }));
    ASSERT_TRUE(workerTwo.Start([&](CWorkerThread& self) { RunFtpDownloads(self, home_, two, kShort); }));
    EXPECT_TRUE(WaitUntilNot(one, {kSubTaskWaitDownload, kSubTaskDownloading}));
    EXPECT_TRUE(WaitUntilNot(two, {kSubTaskWaitDownload, kSubTaskDownloading}));
    workerOne.Stop(home_);
    workerTwo.Stop(home_);

    ASSERT_EQ(one.Row(0).nState, kSubTaskWaitCheck);
    ASSERT_EQ(two.Row(0).nState, kSubTaskWaitCheck);
    const std::string copyOne = one.Row(0).szNewFilename, copyTwo = two.Row(0).szNewFilename;
    EXPECT_NE(copyOne, copyTwo);
    EXPECT_TRUE(ReadFile(copyOne) == first) << copyOne;
    EXPECT_TRUE(ReadFile(copyTwo) == second) << copyTwo;
}

TEST_F(FtpServerTest, FetcherTakesTheFirstBytesForChecking)
{
    const std::string data = Pattern(5 * 1024 * 1024);
    WriteFile(root_ + "/big.ts", data);
    SubTaskInfo_t subTask{};
    CopyField(subTask.szFilename, Address("/big.ts"));
    CFtpFetcher fetcher;
    const std::string local = cache_ + "/1.tmp";
    ASSERT_TRUE(fetcher.Fetch(subTask, local, kCheckFetchBytes));
    EXPECT_EQ(ReadFile(local), data.substr(0, static_cast<size_t>(kCheckFetchBytes)));
}

TEST_F(FtpServerTest, ManualFetchMakesRoomInTheCacheFirst)
{
    const std::string data = Pattern(300000);
    WriteFile(root_ + "/clip.ts", data);
    // Old material: a copy left in the cache and a task's whole download.
    WriteFile(cache_ + "/1.tmp", "old copy");
    fs::create_directories(cache_ + "/task1/in");
    WriteFile(cache_ + "/task1/in/a.mxf", "old download");
    // No disk has this much free space: every file not in use goes.
    ASSERT_TRUE(WriteSetting(kCacheMinSpace, INT32_MAX));
    SubTaskInfo_t subTask{};
    CopyField(subTask.szFilename, Address("/clip.ts"));
    std::string local;
    ASSERT_TRUE(FetchForChecking(subTask, MakeRemoteFetcher().get(), local));
    EXPECT_TRUE(ReadFile(local) == data);
    EXPECT_FALSE(fs::exists(cache_ + "/1.tmp"));
    EXPECT_FALSE(fs::exists(cache_ + "/task1/in/a.mxf"));
}

// The watcher's view of a folder: the address of every file it offers at its second poll.
std::vector<std::string> OfferedAfterTwoPolls(const MonObj_t& target)
{
    std::vector<std::string> offered;
    CFtpSource source(target, [&](const AcFtpFileItem_t&, const std::string& address) { offered.push_back(address); });
    EXPECT_TRUE(source.Poll(100));
    EXPECT_TRUE(source.Poll(101));
    return offered;
}

MonObj_t LoopbackTarget(int port, const char* user, const char* password, const char* path)
{
    MonObj_t t{};
    t.nID = 5;
    t.nType = kTargetFtp;
    t.nTimeSpan = 1;
    CopyField(t.szIp, "127.0.0.1");
    t.nPort = port;
    CopyField(t.szUser, user);
    CopyField(t.szPasswd, password);
    CopyField(t.szPath, path);
    return t;
}

class VsftpdTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        server_ = std::make_unique<Vsftpd>();
        if (!server_->Reason().empty())
            GTEST_SKIP() << "vsftpd test skipped: " << server_->Reason();
    }
    std::unique_ptr<Vsftpd> server_;
};

TEST_F(VsftpdTest, AnAbsoluteTargetPathListsAndDownloadsTheSameFilesBelowTheLoginFolder)
{
    const std::string data = Pattern(12000000);
    fs::create_directories(server_->Home() + "/in/inner");
    WriteFile(server_->Home() + "/in/clip one.mxf", data);
    WriteFile(server_->Home() + "/in/small.ts", "12345");
    const MonObj_t target = LoopbackTarget(server_->Port(), Vsftpd::kUser, Vsftpd::kPassword, "/in");
    const std::vector<std::string> offered = OfferedAfterTwoPolls(target);
    ASSERT_EQ(offered.size(), 1u);
    const std::string local = HomeFile("copy.mxf");
    std::string error;
    FtpDownloadControl control;
    control.error = &error;
    ASSERT_TRUE(DownloadFile(offered[0], local, -1, control)) << error;
    EXPECT_TRUE(ReadFile(local) == data);

    // The same folder chosen in the browse dialog, listed in either mode (Unix-style LIST).
    const FtpAddress server{"127.0.0.1", server_->Port(), Vsftpd::kUser, Vsftpd::kPassword, "/"};
    for (const bool passive : {false, true}) {
        std::vector<FtpEntry> entries;
        ASSERT_TRUE(ListFtpFolder(server, "/in", entries, {}, &error, passive)) << error;
        std::sort(entries.begin(), entries.end(), [](const FtpEntry& x, const FtpEntry& y) { return x.name < y.name; });
        ASSERT_EQ(entries.size(), 3u);
        EXPECT_EQ(entries[0].name, "clip one.mxf");
        EXPECT_EQ(entries[0].llSize, 12000000);
        EXPECT_NEAR(static_cast<double>(entries[0].tmModified), static_cast<double>(std::time(nullptr)), 86400.0);
        EXPECT_TRUE(entries[1].bFolder);
        EXPECT_EQ(entries[2].llSize, 5);
    }
    std::vector<FtpCandidate> files;
    ASSERT_TRUE(ExpandFtpFolder(server, "/in", files, {}, &error)) << error;
    ASSERT_EQ(files.size(), 2u);
    for (const FtpCandidate& file : files)
        EXPECT_TRUE(DownloadFile(file.address, local, 4194304)) << DisplayFileName(file.address);
}

TEST_F(FtpServerTest, DosStyleListingsAreReadAndUnreadableOnesFail)
{
    const std::string data = Pattern(11000000);
    WriteFile(root_ + "/sub/a b.mxf", data);
    WriteFile(root_ + "/sub/small.ts", "1234567");
    fs::create_directories(root_ + "/sub/news");
    // 2026-12-09 22:15 on the server's clock.
    struct utimbuf when{};
    when.actime = when.modtime = 1796854500;
    ASSERT_EQ(::utime((root_ + "/sub/small.ts").c_str(), &when), 0);
    PyFtpServer dos(root_, kDosServerScript);
    ASSERT_GT(dos.Port(), 0);

    std::vector<FtpEntry> entries;
    std::string error;
    const FtpAddress server{"127.0.0.1", dos.Port(), kUser, kPass, "/"};
    ASSERT_TRUE(ListFtpFolder(server, "/sub", entries, kShort, &error)) << error;
    std::sort(entries.begin(), entries.end(), [](const FtpEntry& x, const FtpEntry& y) { return x.name < y.name; });
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "a b.mxf");
    EXPECT_EQ(entries[0].llSize, 11000000);
    EXPECT_FALSE(entries[0].bFolder);
    EXPECT_EQ(entries[1].name, "news");
    EXPECT_TRUE(entries[1].bFolder);
    EXPECT_EQ(entries[2].llSize, 7);
    EXPECT_EQ(entries[2].tmModified, 1796854500);

    const std::vector<std::string> offered = OfferedAfterTwoPolls(LoopbackTarget(dos.Port(), kUser, kPass, "/sub"));
    ASSERT_EQ(offered.size(), 1u);
    const std::string local = HomeFile("copy.mxf");
    ASSERT_TRUE(DownloadFile(offered[0], local, -1));
    EXPECT_TRUE(ReadFile(local) == data);

    // A listing nobody can read fails with its reason instead of passing for an empty folder;
    // an empty one is empty.
    WriteFile(HomeFile("odd.txt"), "Volume in drive C has no label\r\n");
    WriteFile(HomeFile("empty.txt"), "");
    PyFtpServer odd(root_, kDosServerScript, HomeFile("odd.txt"));
    PyFtpServer empty(root_, kDosServerScript, HomeFile("empty.txt"));
    ASSERT_GT(odd.Port(), 0);
    ASSERT_GT(empty.Port(), 0);
    error.clear();
    EXPECT_FALSE(ListFtpFolder({"127.0.0.1", odd.Port(), kUser, kPass, "/"}, "/sub", entries, kShort, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(ListFtpFolder({"127.0.0.1", empty.Port(), kUser, kPass, "/"}, "/sub", entries, kShort, &error))
        << error;
    EXPECT_TRUE(entries.empty());
    // A folder that is not there fails too.
    EXPECT_FALSE(ListFtpFolder(server, "/missing", entries, kShort, &error));
}

// Protocol edge cases against the scripted server.
TEST(FtpScripted, LogonWithoutPasswordAndMultiLineGreeting)
{
    ScriptedServer server([](Peer& peer) {
        peer.Say("220-Welcome");
        peer.Say("  220 an inner line that only looks like an end");
        peer.Say("220-more");
        peer.Say("220 ready");
        if (peer.Hear().rfind("USER", 0) == 0)
            peer.Say("230 no password needed");
        peer.Hear();  // QUIT or the close
    });
    CFTPClient client(kShort);
    ASSERT_TRUE(client.Connect("127.0.0.1", server.Port()));
    EXPECT_EQ(client.LastReply(), "220 ready");
    ASSERT_TRUE(client.Logon("u", "p"));
    client.Close();
    server.Join();
    ASSERT_GE(server.Heard().size(), 1u);
    EXPECT_EQ(server.Heard()[0], "USER u");
    for (const std::string& line : server.Heard())
        EXPECT_NE(line.rfind("PASS", 0), 0u) << "PASS sent after 230";
}

TEST(FtpScripted, SizeRefusedFailsTheDownloadBeforeAnyTransfer)
{
    ScriptedServer server([](Peer& peer) {
        peer.Say("220 ready");
        for (std::string line = peer.Hear(); !line.empty(); line = peer.Hear()) {
            if (line.rfind("USER", 0) == 0)
                peer.Say("331 pw");
            else if (line.rfind("PASS", 0) == 0)
                peer.Say("230 in");
            else if (line.rfind("SIZE", 0) == 0)
                peer.Say("550 no size here");
            else if (line.rfind("QUIT", 0) == 0)
                break;
            else
                peer.Say("200 ok");
        }
    });
    const std::string local = fs::temp_directory_path() / ("quarvik-ftp-size-" + std::to_string(::getpid()));
    FtpDownloadControl control;
    control.timeouts = kShort;
    EXPECT_FALSE(DownloadFile(server.Address("/a.ts"), local, -1, control));
    server.Join();
    for (const std::string& line : server.Heard())
        EXPECT_NE(line.rfind("RETR", 0), 0u);
    fs::remove(local);
}

// A listing that fails says what happened: the server's own refusal, or the cut at the bound.
TEST(FtpScripted, AFailedListingSaysWhatHappened)
{
    std::vector<FtpEntry> entries;
    std::string error;
    {
        ScriptedServer server([](Peer& peer) {
            peer.Say("421 Too many connections from this address");
            peer.Hear();
        });
        EXPECT_FALSE(ListFtpFolder({"127.0.0.1", server.Port(), "u", "p", "/"}, "/in", entries, kShort, &error));
        EXPECT_EQ(error, "the server replied 421 Too many connections from this address");
    }
    {
        // An MLSD listing longer than the bound (64 MiB) on the data connection of PORT.
        ScriptedServer server([](Peer& peer) {
            peer.Say("220 ready");
            int dataPort = 0;
            for (std::string line = peer.Hear(); !line.empty(); line = peer.Hear()) {
                const std::string verb = line.substr(0, 4);
                if (verb == "USER") {
                    peer.Say("331 password");
                } else if (verb == "PASS") {
                    peer.Say("230 in");
                } else if (verb == "PWD") {
                    peer.Say("257 \"/\"");
                } else if (verb == "PORT") {
                    int h[6] = {};
                    std::sscanf(line.c_str() + 5, "%d,%d,%d,%d,%d,%d", &h[0], &h[1], &h[2], &h[3], &h[4], &h[5]);
                    dataPort = h[4] * 256 + h[5];
                    peer.Say("200 port");
                } else if (verb == "MLSD") {
                    peer.Say("150 listing");
                    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
                    sockaddr_in to{};
                    to.sin_family = AF_INET;
                    to.sin_port = htons(static_cast<uint16_t>(dataPort));
                    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
                        std::string lines;
                        for (int i = 0; lines.size() < (1 << 20); ++i)
                            lines += "type=file;size=1; clip" + std::to_string(i) + ".ts\r\n";
                        for (int sent = 0; sent < 70; ++sent)
                            if (::send(fd, lines.data(), lines.size(), MSG_NOSIGNAL) < 0)
                                break;
                    }
                    ::close(fd);
                    peer.Say("226 done");
                } else if (verb == "QUIT") {
                    break;
                } else {
                    peer.Say(verb == "EPRT" || verb == "EPSV" ? "502 no" : "250 ok");
                }
            }
        });
        EXPECT_FALSE(ListFtpFolder({"127.0.0.1", server.Port(), "u", "p", "/"}, "/in", entries, kShort, &error));
        EXPECT_EQ(error, "the listing is longer than 64 MiB and was cut");
    }
}

TEST(FtpScripted, SilentServersAndDroppedTransfersFailWithinTheTimeOuts)
{
    const std::string local = fs::temp_directory_path() / ("quarvik-ftp-drop-" + std::to_string(::getpid()));
    std::string error;
    FtpDownloadControl control;
    control.timeouts = kShort;
    control.error = &error;
    {
        // No greeting at all.
        ScriptedServer server([](Peer& peer) { peer.Hear(); });
        EXPECT_FALSE(DownloadFile(server.Address("/a.ts"), local, -1, control));
        EXPECT_EQ(error, kFtpConnectFailed);
    }
    {
        // Falls silent after USER.
        ScriptedServer server([](Peer& peer) {
            peer.Say("220 ready");
            peer.Hear();
            peer.Hear();
        });
        EXPECT_FALSE(DownloadFile(server.Address("/a.ts"), local, -1, control));
        EXPECT_EQ(error, kFtpNetworkError);
    }
    {
        // Opens the data connection and sends nothing.
        ScriptedServer server([](Peer& peer) {
            const int data = peer.ServeUntilRetr(100000);
            peer.Hear();
            if (data >= 0)
                ::close(data);
        });
        EXPECT_FALSE(DownloadFile(server.Address("/a.ts"), local, -1, control));
    }
    {
        // Drops both connections after part of the file.
        ScriptedServer server([](Peer& peer) {
            const int data = peer.ServeUntilRetr(100000);
            if (data < 0)
                return;
            const std::string part = Pattern(30000);
            ::send(data, part.data(), part.size(), MSG_NOSIGNAL);
            ::close(data);
        });
        EXPECT_FALSE(DownloadFile(server.Address("/a.ts"), local, -1, control));
        EXPECT_NE(error.find("30000 of 100000"), std::string::npos) << error;
        EXPECT_EQ(fs::file_size(local), 30000u);  // the partial copy stays
    }
    fs::remove(local);
}

}  // namespace
}  // namespace quarvik
