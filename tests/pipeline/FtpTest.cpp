// The FTP client, watcher and download worker against real peers on 127.0.0.1 only: a
// pyftpdlib server started per test, and a scripted server of our own for protocol edge cases.
#include "FtpClient.h"
#include "FtpBrowse.h"
#include "FtpSource.h"
#include "Settings.h"
#include "SubTaskList.h"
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

#include <algorithm>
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

const char kServerScript[] = R"(
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
root = sys.argv[1]
a = DummyAuthorizer()
a.add_user("quser", "qpass", root, perm="elradfmw")
a.add_anonymous(root)
FTPHandler.authorizer = a
s = FTPServer(("127.0.0.1", 0), FTPHandler)
print(s.address[1], flush=True)
s.serve_forever()
)";

// pyftpdlib serving root; the port is read from its first output line within 15 s.
class PyFtpServer {
public:
    explicit PyFtpServer(const std::string& root)
    {
        int out[2];
        if (::pipe(out) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], 1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            // The Debian package installs for the system interpreter, which PATH may shadow.
            ::execl("/usr/bin/python3", "python3", "-c", kServerScript, root.c_str(), static_cast<char*>(nullptr));
            ::execlp("python3", "python3", "-c", kServerScript, root.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        std::string line;
        pollfd p{out[0], POLLIN, 0};
        while (line.find('\n') == std::string::npos && ::poll(&p, 1, 15000) == 1) {
            char c[64];
            const ssize_t n = ::read(out[0], c, sizeof c);
            if (n <= 0)
                break;
            line.append(c, static_cast<size_t>(n));
        }
        ::close(out[0]);
        m_port = std::atoi(line.c_str());
    }
    ~PyFtpServer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    int Port() const { return m_port; }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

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

    const int64_t now = 1718000000;  // 2024-06-10
    struct Case {
        const char* line;
        bool mlsd;
        bool ok;
        const char* name;
        bool folder;
        int64_t size;
        int64_t time;
    };
    const Case cases[] = {
        {"type=file;size=12345;modify=20240102030405; clip one.mxf", true, true, "clip one.mxf", false, 12345, 1704164645},
        {"Type=dir;Modify=20240102030405;perm=el; news", true, true, "news", true, 0, 1704164645},
        {"type=cdir; .", true, false, "", false, 0, 0},
        {"type=OS.unix=slink:/x; link", true, false, "", false, 0, 0},
        {"-rw-r--r--   1 owner group   20000000 Jun 01 12:34 a b.ts", false, true, "a b.ts", false, 20000000, 1717245240},
        {"-rw-r--r--   1 owner group   5 Dec 31 23:00 old.ts", false, true, "old.ts", false, 5, 1704063600},
        {"drwxr-xr-x   2 owner group   4096 Jan 05  2021 folder", false, true, "folder", true, 4096, 1609804800},
        {"-rw-r--r--   1 ftp   77 Mar 03  2022 nogroup.ts", false, true, "nogroup.ts", false, 77, 1646265600},
        {"lrwxrwxrwx   1 o g   9 Jan 05  2021 ln -> target", false, true, "ln", false, 9, 1609804800},
        {"total 12", false, false, "", false, 0, 0},
        {"drwxr-xr-x   2 o g   4096 Jan 05  2021 ..", false, false, "", false, 0, 0},
    };
    for (const Case& c : cases) {
        FtpEntry e;
        const bool ok = c.mlsd ? ParseMlsdLine(c.line, e) : ParseUnixListLine(c.line, now, e);
        ASSERT_EQ(ok, c.ok) << c.line;
        if (!ok)
            continue;
        EXPECT_EQ(e.name, c.name) << c.line;
        EXPECT_EQ(e.bFolder, c.folder) << c.line;
        EXPECT_EQ(e.llSize, c.size) << c.line;
        EXPECT_EQ(e.tmModified, c.time) << c.line;
    }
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

TEST_F(FtpDownloadWorkerTest, DownloadsIntoTheCacheSubFolderOrFailsWithoutAServer)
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
    EXPECT_EQ(std::string(list.Row(0).szNewFilename), cache_ + "/sub/clip.ts");
    EXPECT_EQ(ReadFile(cache_ + "/sub/clip.ts"), data);
    EXPECT_EQ(list.Row(1).nState, kSubTaskDownloadFailed);
    EXPECT_STREQ(SubTaskStateName(ListKind::kTask, list.Row(1).nState), "下载失败");

    std::string local;
    EXPECT_FALSE(FtpCachePath("ftp://h/../etc/passwd", cache_, local));
    EXPECT_FALSE(FtpCachePath("ftp://h/a.ts", "", local));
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
