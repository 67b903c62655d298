#include "SqliteDb.h"
#include "TaskQueries.h"
#include "TempHome.h"
#include "TextField.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace quarvik {
namespace {

using SqliteDbTest = TempHomeTest;

std::vector<std::string> SchemaObjects(CSqliteDb& db)
{
    std::vector<std::string> names;
    EXPECT_TRUE(db.Query("select type || ' ' || name from sqlite_master where type in ('table', 'trigger') and "
                         "name not like 'sqlite%' order by 1"));
    while (db.Step() == SQLITE_ROW) {
        std::string name;
        db.GetString(0, name);
        names.push_back(name);
    }
    db.EndQuery();
    return names;
}

SubTaskInfo_t MakeSubTask(const char* name)
{
    SubTaskInfo_t s{};
    s.nTaskID = 1;
    CopyField(s.szName, name);
    CopyField(s.szFilename, std::string("/media/") + name);
    s.llFileSize = 12345678901LL;
    s.nType = 2;
    s.nState = kSubTaskWaitCheck;
    return s;
}

TEST_F(SqliteDbTest, CreatesTaskSchemaAndRecreatesItAfterTheFileIsDeleted)
{
    for (int round = 0; round < 2; ++round) {
        CSqliteDb db;
        ASSERT_TRUE(db.OpenTaskDb());
        EXPECT_TRUE(db.OpenTaskDb());  // already open: nothing done
        EXPECT_EQ(SchemaObjects(db), (std::vector<std::string>{"table Faults", "table MediaInfo", "table Results",
                                                               "table SubTasks", "table SyntaxErr",
                                                               "trigger DeleteResult"}));
        int id = 0;
        ASSERT_TRUE(db.AddSubTask(id, MakeSubTask("a.mxf")));
        EXPECT_EQ(id, 1);  // a recreated file starts again at id 1
        db.Close();
        std::filesystem::remove(HomeFile("task.db"));
    }
}

TEST_F(SqliteDbTest, EmptyFileGetsItsSchemaAndASpecialFileIsRefused)
{
    // A 0-byte task.db (cut by a crash) is repaired, with whatever the file held kept.
    { std::ofstream(HomeFile("task.db")); }
    CSqliteDb db;
    ASSERT_TRUE(db.OpenTaskDb());
    EXPECT_EQ(SchemaObjects(db).size(), 6u);
    int id = 0;
    EXPECT_TRUE(db.AddSubTask(id, MakeSubTask("a.mxf")));
    db.Close();

    // A FIFO in a database's place would block the open for ever.
    ASSERT_EQ(mkfifo(HomeFile("Templ.db").c_str(), 0600), 0);
    CSqliteDb fifo;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(fifo.OpenTemplDb());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
}

TEST_F(SqliteDbTest, OpenOperationsUseTheirFileNames)
{
    CSqliteDb templ, list;
    EXPECT_TRUE(templ.OpenTemplDb());
    EXPECT_TRUE(list.OpenFtpList("ftp3"));
    EXPECT_TRUE(std::filesystem::exists(HomeFile("Templ.db")));
    EXPECT_TRUE(std::filesystem::exists(HomeFile("ftp3.db")));
    EXPECT_EQ(SchemaObjects(templ), (std::vector<std::string>{"table AutoTask", "table Syntax", "table SyntaxItem",
                                                              "table Target", "trigger DeleteSyntax"}));
    CSqliteDb bad;
    EXPECT_FALSE(bad.OpenFtpList("../ftp3"));
    EXPECT_FALSE(bad.OpenFtpList(""));
}

TEST_F(SqliteDbTest, FailingSchemaLeavesNoFileBehind)
{
    const char* const schema[] = {"CREATE TABLE a (x);", "CREATE TABLE broken (;"};
    CSqliteDb db;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(db.OpenOrCreate(HomeFile("x.db"), schema));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("EXECUTE: CREATE TABLE broken (;\nERROR:"), std::string::npos) << err;
    EXPECT_FALSE(db.IsOpen());
    EXPECT_TRUE(std::filesystem::is_empty(home_));  // neither the file nor a half-built copy
}

TEST_F(SqliteDbTest, MissingProgramFolderFailsToOpen)
{
    setenv("QUARVIK_HOME", (home_ + "/missing").c_str(), 1);
    CSqliteDb db;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(db.OpenTaskDb());
    testing::internal::GetCapturedStderr();
    int id = 0;
    EXPECT_FALSE(db.AddSubTask(id, MakeSubTask("a")));
}

TEST_F(SqliteDbTest, ClosedObjectRefusesEverything)
{
    CSqliteDb db;
    int32_t value = 0;
    const void* blob = nullptr;
    int bytes = 0;
    EXPECT_EQ(db.GetLastInsertId(), -1);
    EXPECT_EQ(db.GetChanges(), -1);
    EXPECT_FALSE(db.Exec("select 1"));
    EXPECT_FALSE(db.ExecBlob("select ?", "x", 1));
    EXPECT_FALSE(db.Query("select 1"));
    EXPECT_FALSE(db.GetInt(0, value));
    EXPECT_FALSE(db.GetBlob(0, blob, bytes));
    EXPECT_FALSE(db.RunInTransaction([] { return true; }));
}

TEST_F(SqliteDbTest, DiagnosticsUseTheQuotedFormats)
{
    CSqliteDb db;
    ASSERT_TRUE(db.OpenTaskDb());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(db.Exec("bogus"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "EXECUTE: bogus\nERROR:near \"bogus\": syntax error\n");
    EXPECT_STREQ(db.LastError(), "near \"bogus\": syntax error");
    // A statement quoted in a diagnostic keeps no FTP user or password.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(db.Exec("insert into nowhere values ('ftp://op:Zq9%2FWx7@10.0.0.5:21/a.ts')"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "EXECUTE: insert into nowhere values ('ftp://10.0.0.5:21/a.ts')\nERROR:no such table: nowhere\n");

    // Every diagnostic goes to stderr: stdout carries the programs' own output (JSON).
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(db.Query("select nothing from nowhere"));
    EXPECT_FALSE(db.ExecBlob("insert into nowhere values (?)", "x", 1));
    EXPECT_FALSE(db.ExecBlob("insert into Faults values (NULL,1,1,1,1,1,1,NULL,?)", "x", 1));  // NOT NULL fails
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "sqlite3_prepare  return  1 !\nsqlite3_prepare  ERROR! 1 \nsqlite3_step  ERROR! 1\n"
              "sqlite3_finalize  ERROR! 1\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(db.LastErrorCode(), SQLITE_CONSTRAINT);
    EXPECT_FALSE(db.LastErrorPasses());
}

TEST_F(SqliteDbTest, ExecBlobWithoutDataWritesNull)
{
    CSqliteDb db;
    ASSERT_TRUE(db.OpenTaskDb());
    int id = 0;
    ASSERT_TRUE(db.AddSubTask(id, MakeSubTask("noface.mxf")));  // no face picture
    std::vector<uint8_t> pixels;
    EXPECT_FALSE(LoadSubTaskFaceImage(db, id, pixels));
    ASSERT_TRUE(db.Query("select blobFaceImage is null from SubTasks"));
    ASSERT_EQ(db.Step(), SQLITE_ROW);
    int32_t isNull = 0;
    db.GetInt(0, isNull);
    EXPECT_EQ(isNull, 1);
}

TEST_F(SqliteDbTest, GetStringCutsToTheFieldAndRefusesNull)
{
    CSqliteDb db;
    ASSERT_TRUE(db.OpenTaskDb());
    ASSERT_TRUE(db.Query("select 'abcdefghij', NULL"));
    ASSERT_EQ(db.Step(), SQLITE_ROW);
    char field[5] = "zzzz";
    int bytes = -1;
    EXPECT_TRUE(db.GetString(0, field, &bytes));
    EXPECT_STREQ(field, "abcd");
    EXPECT_EQ(bytes, 10);
    EXPECT_FALSE(db.GetString(1, field, &bytes));
    EXPECT_STREQ(field, "abcd");
    EXPECT_EQ(bytes, 0);
}

// Without finalizing, closing would fail and keep the file locked for every later writer.
TEST_F(SqliteDbTest, AbandonedQueryReleasesTheFileOnClose)
{
    {
        CSqliteDb setup;
        ASSERT_TRUE(setup.OpenTaskDb());
        int id = 0;
        ASSERT_TRUE(setup.AddSubTask(id, MakeSubTask("a")));
        ASSERT_TRUE(setup.AddSubTask(id, MakeSubTask("b")));
    }
    CSqliteDb reader;
    ASSERT_TRUE(reader.OpenTaskDb());
    ASSERT_TRUE(reader.Query("select * from SubTasks"));
    ASSERT_EQ(reader.Step(), SQLITE_ROW);
    reader.Close();

    // A plain connection without busy timeout: any lock left would make it fail at once.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(HomeFile("task.db").c_str(), &raw), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(raw, "begin exclusive; delete from SubTasks; commit;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
}

TEST_F(SqliteDbTest, WriterWaitsForAnotherConnectionsLock)
{
    {
        CSqliteDb setup;
        ASSERT_TRUE(setup.OpenTaskDb());
        int id = 0;
        ASSERT_TRUE(setup.AddSubTask(id, MakeSubTask("a")));
    }
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(HomeFile("task.db").c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "begin exclusive; update SubTasks set nState=1;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    std::thread release([holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(holder, "commit;", nullptr, nullptr, nullptr);
    });
    CSqliteDb writer;
    ASSERT_TRUE(writer.OpenTaskDb());
    EXPECT_TRUE(writer.SetSubTaskState(1, kSubTaskDone));
    release.join();
    sqlite3_close(holder);
    std::vector<SubTaskRow> left = LoadUnfinishedSubTasks(writer, 1);
    EXPECT_TRUE(left.empty());  // the state change came after the holder's and was kept
}

TEST_F(SqliteDbTest, ConcurrentConnectionsLoseNoWrite)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 25;
    auto work = [](int t) {
        for (int i = 0; i < kPerThread; ++i) {
            CSqliteDb db;  // one short-lived connection per operation, as the program does
            int id = 0;
            std::string name = "t" + std::to_string(t) + "-" + std::to_string(i);
            if (db.OpenTaskDb())
                db.AddSubTask(id, MakeSubTask(name.c_str()));
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(work, t);
    for (std::thread& thread : threads)
        thread.join();
    CSqliteDb db;
    ASSERT_TRUE(db.OpenTaskDb());
    EXPECT_EQ(LoadUnfinishedSubTasks(db, 1).size(), static_cast<size_t>(kThreads * kPerThread));
}

// A reader that never lets go keeps the commit from ever taking the file: the transaction
// must report that nothing was written rather than succeed.
TEST_F(SqliteDbTest, CommitBlockedPastTheTimeoutReportsFailure)
{
    CSqliteDb db;
    ASSERT_TRUE(db.OpenTaskDb());
    int id = 0;
    ASSERT_TRUE(db.AddSubTask(id, MakeSubTask("first")));
    sqlite3* reader = nullptr;
    sqlite3_stmt* query = nullptr;
    ASSERT_EQ(sqlite3_open(HomeFile("task.db").c_str(), &reader), SQLITE_OK);
    ASSERT_EQ(sqlite3_prepare_v2(reader, "select * from SubTasks", -1, &query, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);  // holds a shared lock until finalized
    testing::internal::CaptureStderr();
    EXPECT_FALSE(db.RunInTransaction([&] { return db.AddSubTask(id, MakeSubTask("second")); }));
    EXPECT_TRUE(db.LastErrorPasses()) << "a lock passes by itself";
    testing::internal::GetCapturedStderr();
    sqlite3_finalize(query);
    sqlite3_close(reader);
    EXPECT_EQ(LoadUnfinishedSubTasks(db, 1).size(), 1u);
}

// A unit is written whole or not at all: an exception, a failed statement, a failed commit
// each leave nothing of it; a unit inside another one is part of it.
TEST_F(SqliteDbTest, TransactionIsWrittenWholeOrNotAtAll)
{
    CSqliteDb db;
    ASSERT_TRUE(db.OpenTaskDb());
    int id = 0;
    EXPECT_FALSE(db.RunInTransaction([&]() -> bool {
        db.AddSubTask(id, MakeSubTask("gone"));
        throw std::runtime_error("stop");
    }));
    EXPECT_TRUE(LoadUnfinishedSubTasks(db, 1).empty());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(db.RunInTransaction([&] { return db.AddSubTask(id, MakeSubTask("gone")) && db.Exec("bogus;"); }));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(LoadUnfinishedSubTasks(db, 1).empty()) << "the statement before the failed one is undone";
    EXPECT_FALSE(db.RunInTransaction([&] {
        return db.AddSubTask(id, MakeSubTask("gone")) && db.RunInTransaction([&] { return false; });
    }));
    EXPECT_TRUE(LoadUnfinishedSubTasks(db, 1).empty()) << "a failed inner unit undoes the outer one";
    EXPECT_TRUE(db.RunInTransaction([&] {
        return db.AddSubTask(id, MakeSubTask("kept")) &&
               db.RunInTransaction([&] { return db.AddSubTask(id, MakeSubTask("kept too")); });
    }));
    EXPECT_EQ(LoadUnfinishedSubTasks(db, 1).size(), 2u);
}

}  // namespace
}  // namespace quarvik
