// The manual-check pane in its workspace, with generated media: adding, deleting, and checks run
// through the real workers into the result page, the check monitor and the alert light.
#include "ShellTest.h"

#include "ChildView.h"
#include "GdiplusButton.h"
#include "MyListCtrl.h"
#include "MyTabCtrl.h"
#include "ResultRecorder.h"
#include "Settings.h"
#include "TabIcons.h"
#include "WndBottom.h"
#include "WndCheck.h"
#include "WndManualChk.h"
#include "WndPreview.h"
#include "WndResult.h"
#include "WndTop.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

using namespace quarvik;

namespace {

QString Media(const char* name) { return QDir(qEnvironmentVariable("QUARVIK_TEST_MEDIA")).filePath(name); }

// A program folder with a usable cache folder, and the workspace the pane lives in.
struct Workspace {
    explicit Workspace(int alertLight = 1) {
        QDir(home.Path()).mkdir(QStringLiteral("cache"));
        WriteSetting(kCachePath, home.File(QStringLiteral("cache")).toStdString());
        WriteSetting(kEnAlertLight, alertLight);
        view = std::make_unique<CChildView>();
        view->resize(1400, 800);
        view->show();
    }
    CWndManualChk* Manual() const { return view->Bottom()->ManualCheck(); }
    CWndResult* Results() const { return view->Bottom()->Results(); }
    QString State(int row) const { return Manual()->List()->GetItemText(row, 2); }
    // Thumbnails are taken: every row waits for its check.
    bool Prepared() const {
        for (int row = 0; row < Manual()->List()->GetItemCount(); ++row)
            if (State(row) != QStringLiteral("等待检测中")) return false;
        return true;
    }

    TempHome home;
    std::unique_ptr<CChildView> view;
};

}  // namespace

class WndManualChkTest : public QObject {
    Q_OBJECT
private slots:
    void addedFilesListedWithSizeThenThumbnail() {
        Workspace ws;
        CWndManualChk* manual = ws.Manual();
        QFile small(ws.home.File(QStringLiteral("small.bin")));
        QVERIFY(small.open(QIODevice::WriteOnly));
        small.write(QByteArray(3 * 1048576 / 2, 'x'));
        small.close();
        MessageLog messages;
        manual->AddFiles({Media("faults.ts"), small.fileName()});
        const CMyListCtrl* list = manual->List();
        QCOMPARE(list->GetItemCount(), 2);
        QCOMPARE(list->GetItemText(1, 0), QStringLiteral("2"));
        QCOMPARE(list->GetItemText(1, 1), small.fileName());
        QVERIFY(ws.State(1) == QStringLiteral("1.50 M") || ws.State(1) == QStringLiteral("获取信息出错"));
        QVERIFY(WaitFor([&] { return ws.State(0) == QStringLiteral("等待检测中"); }));
        QVERIFY(WaitFor([&] { return ws.State(1) == QStringLiteral("获取信息出错"); }));
        QCOMPARE(manual->Tasks().FaceImage(0).size(), size_t(4800));
        QCOMPARE(list->GetItemImage(0, 0), 0);

        // Once more: the one waiting for its check is ignored with a notice; the one that could
        // not be read may be tried again.
        manual->AddFiles({Media("faults.ts"), small.fileName()});
        QCOMPARE(list->GetItemCount(), 3);
        QCOMPARE(list->GetItemText(2, 1), small.fileName());
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY(messages.shown[0].text.startsWith(
            QStringLiteral("以下文件已在检测列表中，已被忽略！\r\n\r\n")));
        QVERIFY(messages.shown[0].text.contains(Media("faults.ts") + QStringLiteral("\r\n")));
        QVERIFY(!messages.shown[0].text.contains(small.fileName()));

        manual->List()->setContextMenuPolicy(Qt::CustomContextMenu);
        emit manual->List()->customContextMenuRequested(manual->List()->visualItemRect(list->item(1, 0)).center());
        QCOMPARE(messages.shown.size(), 2);
        QCOMPARE(messages.shown[1].text, QStringLiteral("获取信息出错"));
    }

    // A FIFO typed in the file dialog is refused with a notice; nothing waits for a writer.
    void specialFileIsRefusedAtOnce() {
        Workspace ws;
        CWndManualChk* manual = ws.Manual();
        const QString fifo = ws.home.File(QStringLiteral("f.mp4"));
        QCOMPARE(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
        MessageLog messages;
        manual->AddFiles({fifo, Media("faults.ts")});
        QCOMPARE(manual->List()->GetItemCount(), 1);
        QCOMPARE(manual->List()->GetItemText(0, 1), Media("faults.ts"));
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY(messages.shown[0].text.contains(QStringLiteral("不是普通文件")));
        QVERIFY(messages.shown[0].text.contains(fifo));
    }

    // An FTP address with its user and password: the list, the duplicate notice and the preview
    // show its display form; the double-click still hands the whole address on.
    void ftpAddressShownWithoutUserOrPassword() {
        Workspace ws;
        CWndManualChk* manual = ws.Manual();
        MessageLog messages;
        // Nothing listens on port 9 of loopback: the thumbnail fails at once.
        const QString address = QStringLiteral("ftp://Uu1%2Fx:Zq9%2FWx7%40Kp3@127.0.0.1:9/in/a.mxf");
        const QString shown = QStringLiteral("ftp://127.0.0.1/in/a.mxf");
        manual->AddFiles({address});
        manual->AddFiles({address});
        QCOMPARE(manual->List()->GetItemText(0, 1), shown);
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY(messages.shown[0].text.endsWith(QStringLiteral("\r\n\r\n") + shown + QStringLiteral("\r\n")));
        emit manual->List()->cellDoubleClicked(0, 1);
        CWndPreview* preview = ws.view->Top()->Preview();
        QCOMPARE(preview->Address(), address);
        QCOMPARE(preview->ShownName(), shown);
        for (const QString& text : {manual->List()->GetItemText(0, 1), messages.shown[0].text, preview->ShownName()})
            for (const char* piece : {"Uu1", "Zq9", "Wx7", "Kp3"})
                QVERIFY2(!text.contains(QLatin1String(piece)), qPrintable(text));
        QVERIFY(WaitFor([&] { return ws.State(0) == QStringLiteral("获取信息出错"); }));
    }

    void folderAddsItsOwnFilesOnly() {
        Workspace ws;
        QDir dir(ws.home.File(QStringLiteral("drop")));
        QVERIFY(dir.mkpath(QStringLiteral("inner")));
        for (const QString& name : {QStringLiteral("b.ts"), QStringLiteral("a 'q'.mxf"), QStringLiteral("inner/c.ts")}) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        ws.Manual()->AddFolder(dir.path());
        const CMyListCtrl* list = ws.Manual()->List();
        QCOMPARE(list->GetItemCount(), 2);
        QCOMPARE(list->GetItemText(0, 1), dir.filePath(QStringLiteral("a 'q'.mxf")));
        QCOMPARE(list->GetItemText(1, 1), dir.filePath(QStringLiteral("b.ts")));
    }

    void deletingRowsTwoAndFourOfFiveRenumbers() {
        Workspace ws;
        CWndManualChk* manual = ws.Manual();
        const QStringList files = {Media("faults.ts"), Media("faults.mxf"), Media("faults.mp4"), Media("faults.avi"),
                                   Media("tone.wav")};
        manual->AddFiles(files);
        MessageLog messages(MsgAnswer::No);
        manual->DeleteSelected();
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown[0].text, QStringLiteral("请选择要删除的记录！"));

        CMyListCtrl* list = manual->List();
        list->selectionModel()->select(list->model()->index(1, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        list->selectionModel()->select(list->model()->index(3, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        manual->DeleteButton()->click();
        QCOMPARE(messages.shown.size(), 2);
        QCOMPARE(messages.shown[1].text, QStringLiteral("2 条记录将被删除，确信继续吗？"));
        QCOMPARE(messages.shown[1].buttons, MsgButtons::YesNoDefaultNo);
        QCOMPARE(list->GetItemCount(), 5);  // answered No

        messages.Answer(MsgAnswer::Yes);
        manual->DeleteSelected();
        QCOMPARE(list->GetItemCount(), 3);
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(list->GetItemText(row, 0), QString::number(row + 1));
            QCOMPARE(list->GetItemImage(row, 0), row);
            QCOMPARE(manual->Tasks().Row(row).nIndex, row);
        }
        QCOMPARE(list->GetItemText(0, 1), files[0]);
        QCOMPARE(list->GetItemText(1, 1), files[2]);
        QCOMPARE(list->GetItemText(2, 1), files[4]);
        QCOMPARE(list->ImageCount(), 3);
    }

    void startNeedsACacheFolder() {
        Workspace ws;
        WriteSetting(kCachePath, ws.home.File(QStringLiteral("gone")).toStdString());
        MessageLog messages;
        ws.Manual()->StartButton()->click();
        QVERIFY(!ws.Manual()->IsChecking());
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown[0].text, QStringLiteral("缓存文件夹未设置或者无效!"));
        QVERIFY(ws.Manual()->StartButton()->isEnabled());
    }

    void checkEndToEnd() {
        Workspace ws;
        CWndManualChk* manual = ws.Manual();
        CWndTop* top = ws.view->Top();
        manual->AddFiles({Media("faults.ts")});
        QVERIFY(WaitFor([&] { return ws.Prepared(); }));
        manual->MonitorButton()->click();
        QCOMPARE(ws.view->Bottom()->MonitoredPane(), manual);

        QSignalSpy started(manual, &CWndManualChk::Started);
        manual->StartButton()->click();
        QVERIFY(manual->IsChecking());
        QVERIFY(ws.view->IsAnyCheckRunning());
        QVERIFY(!manual->StartButton()->isEnabled());
        QVERIFY(!manual->DeleteButton()->isEnabled());
        QVERIFY(manual->StopButton()->isEnabled());
        QCOMPARE(started.count(), 1);
        QCOMPARE(ws.view->Bottom()->TaskTabs()->GetItemImage(0), int(kIconRunning));

        QVERIFY(WaitFor([&] { return ws.State(0) == QStringLiteral("检测完毕"); }));
        const CMyListCtrl* results = ws.Results()->List();
        QCOMPARE(results->GetItemCount(), 1);
        const ResultRow_t& row = ws.Results()->Recorder().Row(0);
        for (size_t c = 0; c < row.counts.size(); ++c)
            QCOMPARE(results->GetItemText(0, CWndResult::kFirstCountColumn + int(c)), QString::number(row.counts[c]));
        QCOMPARE(results->GetItemText(0, CWndResult::kFirstCountColumn + 3), QStringLiteral("1"));  // colour bars
        QCOMPARE(results->GetItemText(0, CWndResult::kFirstCountColumn + 1), QStringLiteral("1"));  // black
        QCOMPARE(results->GetItemTextColor(0), CWndResult::kFaultyText);
        QCOMPARE(results->GetItemText(0, 3), QStringLiteral("faults.ts"));
        QVERIFY(row.info.nFrame > 0);

        QVERIFY(top->IsLightOn());
        const CWndCheck* monitor = top->Check();
        QCOMPARE(monitor->FileText(), Media("faults.ts"));
        QVERIFY(!monitor->Picture().isNull());

        manual->StopButton()->click();
        QVERIFY(!manual->IsChecking());
        QVERIFY(manual->StartButton()->isEnabled());
        QCOMPARE(started.count(), 2);
        QCOMPARE(started[1][0].toBool(), false);
        QCOMPARE(ws.view->Bottom()->TaskTabs()->GetItemImage(0), int(kIconStopped));

        // A finished file may be checked again: no notice, a row of its own.
        MessageLog messages;
        manual->AddFiles({Media("faults.ts")});
        QVERIFY(messages.shown.isEmpty());
        QCOMPARE(manual->List()->GetItemCount(), 2);
        QCOMPARE(manual->List()->GetItemText(1, 1), Media("faults.ts"));
    }

    void noLightWhenAlertLightIsOff() {
        Workspace ws(0);
        CWndManualChk* manual = ws.Manual();
        manual->AddFiles({Media("faults.mp4")});
        QVERIFY(WaitFor([&] { return ws.Prepared(); }));
        manual->Start();
        QVERIFY(WaitFor([&] { return ws.State(0) == QStringLiteral("检测完毕"); }));
        QCOMPARE(ws.Results()->List()->GetItemTextColor(0), CWndResult::kFaultyText);
        QVERIFY(!ws.view->Top()->IsLightOn());
        // Not monitored: the monitor stayed empty.
        QVERIFY(ws.view->Top()->Check()->Picture().isNull());
        manual->Stop();
    }

    void stopMidFileThenStartChecksItAgain() {
        Workspace ws;
        CWndManualChk* manual = ws.Manual();
        manual->AddFiles({Media("faults.ts")});
        QVERIFY(WaitFor([&] { return ws.Prepared(); }));
        manual->MonitorButton()->click();
        // Stop as soon as the check begins: the engine cannot pass its first preview before the
        // Stop queued here has run, so the file is certainly left midway.
        bool stopQueued = false;
        connect(manual->List(), &QTableWidget::itemChanged, this, [&](QTableWidgetItem* item) {
            if (!stopQueued && item->column() == 2 && item->text().startsWith(QStringLiteral("图像检测中"))) {
                stopQueued = true;
                QTimer::singleShot(0, manual, &CWndManualChk::Stop);
            }
        });
        manual->Start();
        QVERIFY(WaitFor([&] { return stopQueued && !manual->IsChecking(); }));
        disconnect(manual->List(), &QTableWidget::itemChanged, this, nullptr);
        // Neither the sub-task nor its partial result look like a check still running or a clean one.
        QCOMPARE(ws.State(0), QStringLiteral("检测中断"));
        QCOMPARE(manual->Tasks().Row(0).nState, int32_t(kSubTaskInterrupted));
        const CMyListCtrl* results = ws.Results()->List();
        QCOMPARE(results->GetItemCount(), 1);
        QCOMPARE(results->GetItemText(0, CWndResult::kStateColumn), QStringLiteral("检测中断"));
        QCOMPARE(results->GetItemTextColor(0), QColor(255, 128, 0));

        manual->Start();
        QVERIFY(WaitFor([&] { return ws.State(0) == QStringLiteral("检测完毕"); }));
        manual->Stop();
        // Checked again from the start: a second result with the whole file's faults.
        const CResultRecorder& recorder = ws.Results()->Recorder();
        QCOMPARE(recorder.Count(), 2);
        QCOMPARE(recorder.Row(1).info.nSubTaskID, recorder.Row(0).info.nSubTaskID);
        QCOMPARE(recorder.Row(1).counts[3], 1);  // the colour bars of pictures 0-49
        QVERIFY(recorder.Row(1).info.nFrame >= 290);
    }

    void fileDeletedAfterItWasAddedEndsAsNotOpened() {
        Workspace ws;
        CWndManualChk* manual = ws.Manual();
        const QString file = ws.home.File(QStringLiteral("soon-gone.ts"));
        QVERIFY(QFile::copy(Media("faults.ts"), file));
        manual->AddFiles({file});
        QVERIFY(WaitFor([&] { return ws.Prepared(); }));
        QVERIFY(QFile::remove(file));
        manual->Start();
        QVERIFY(WaitFor([&] { return ws.State(0) == QStringLiteral("无法打开"); }));
        manual->Stop();
        QCOMPARE(manual->List()->GetItemTextColor(0), QColor(224, 0, 224));
        const CMyListCtrl* results = ws.Results()->List();
        QCOMPARE(results->GetItemCount(), 1);
        QCOMPARE(results->GetItemText(0, CWndResult::kStateColumn), QStringLiteral("无法打开"));
        QCOMPARE(results->GetItemTextColor(0), QColor(224, 0, 224));
        QCOMPARE(results->GetItemText(0, CWndResult::kFirstCountColumn), QStringLiteral("-"));
        // Stored as such: the next start of the program shows it the same way.
        ws.Results()->RefreshButton()->click();
        QCOMPARE(results->GetItemText(0, CWndResult::kStateColumn), QStringLiteral("无法打开"));
    }

    // New rows come into view while the list is at its end; an operator who scrolled up to older
    // rows stays there.
    void listFollowsNewRowsAtItsEnd() {
        Workspace ws;
        CWndManualChk* manual = ws.Manual();
        QStringList files;
        for (int i = 0; i < 40; ++i) {
            const QString file = ws.home.File(QStringLiteral("clip%1.bin").arg(i));
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write("x") == 1);
            files << file;
        }
        const QScrollBar* bar = manual->List()->verticalScrollBar();
        for (int i = 0; i < 20; ++i) manual->AddFiles({files[i]});
        QApplication::processEvents();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
        manual->AddFiles(files.mid(20, 10));
        QApplication::processEvents();
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(manual->List()->viewport()->rect().intersects(
            manual->List()->visualItemRect(manual->List()->item(29, 0))));

        manual->List()->verticalScrollBar()->setValue(0);
        manual->AddFiles(files.mid(30));
        QApplication::processEvents();
        QCOMPARE(manual->List()->GetItemCount(), 40);
        QCOMPARE(bar->value(), 0);
    }

    void listBackAfterRestart() {
        TempHome home;
        WriteSetting(kCachePath, home.Path().toStdString());
        {
            CChildView view;
            view.Bottom()->ManualCheck()->AddFiles({Media("faults.ts"), Media("faults.mxf")});
            QVERIFY(WaitFor([&] {
                return view.Bottom()->ManualCheck()->List()->GetItemText(1, 2) == QStringLiteral("等待检测中");
            }));
        }
        CChildView again;
        const CMyListCtrl* list = again.Bottom()->ManualCheck()->List();
        QCOMPARE(list->GetItemCount(), 2);
        QCOMPARE(list->GetItemText(1, 1), Media("faults.mxf"));
        QCOMPARE(list->GetItemText(1, 2), QStringLiteral("等待检测中"));
    }
};

int RunWndManualChkTest(int argc, char** argv) {
    WndManualChkTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WndManualChkTest.moc"
