#pragma once
// The FTP browse dialog of the manual list: "打开FTP服务器文件" picks remote files (with a preview of
// the selected one), "打开FTP服务器文件夹" picks a remote folder whose direct files are taken.
//
// Threads: every listing runs on a pool thread with its own session and bounded waits; the rows
// come back to the GUI thread through a queued call and only there touch the widgets. A dialog
// closed while a listing runs drops its result (the mailbox is detached first).
#include "MyPopDialog.h"

#include "FtpBrowse.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CFFPlayer;
class CGdiplusButton;
class CMyListCtrl;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;

class CFtpDialog : public CMyPopDialog {
    Q_OBJECT
public:
    enum Mode { kFiles = 0, kFolder = 1 };
    enum View { kIconView, kDetailsView };

    explicit CFtpDialog(Mode mode, QWidget* parent = nullptr);
    ~CFtpDialog() override;

    // After OK: one "ftp://user:password@server:port/path" address and the remote size per chosen
    // file (folder mode: every file directly in the chosen folder).
    const std::vector<quarvik::FtpCandidate>& Chosen() const { return m_chosen; }

    // Lists the root folder of the server in the fields (what "连接" does).
    void Connect();
    // Lists the folder row's sub-folder, or the parent of the current folder.
    void OpenFolderRow(int row);
    void OpenParentFolder();
    void SetView(View view);
    void accept() override;

    Mode DialogMode() const { return m_mode; }
    bool IsListing() const { return m_busy; }
    // The listed folder below the login folder: "/" or "/in/news/".
    QString CurrentFolder() const { return QString::fromStdString(m_folder); }
    // The address last handed to the preview (empty when none).
    QString PreviewAddress() const { return m_previewAddress; }

    QComboBox* HostCombo() const { return m_host; }
    QLineEdit* PortEdit() const { return m_port; }
    QLineEdit* UserEdit() const { return m_user; }
    QLineEdit* PasswordEdit() const { return m_password; }
    QCheckBox* AnonymousCheck() const { return m_anonymous; }
    CGdiplusButton* ConnectButton() const { return m_connect; }
    CGdiplusButton* ParentButton() const { return m_parent; }
    CGdiplusButton* OkButton() const { return m_ok; }
    CMyListCtrl* List() const { return m_list; }
    QListView* IconList() const { return m_icons; }
    QWidget* PreviewArea() const { return m_preview; }

private:
    class Mailbox;
    enum class Job { kList, kExpand };
    // What a finished job hands back to the GUI thread.
    struct Listing {
        bool ok = false;
        std::string error;
        std::vector<quarvik::FtpEntry> entries;    // a folder's rows
        std::vector<quarvik::FtpCandidate> files;  // a chosen folder's files
    };

    // The server, port and logon of the fields, as the listing uses them.
    quarvik::FtpAddress FieldsServer() const;
    void StartJob(Job job, const quarvik::FtpAddress& server, const std::string& folder);
    void OnListed(Job job, const Listing& listing);
    void FillRows(std::vector<quarvik::FtpEntry> entries);
    void ShowFailure(const std::string& folder, const std::string& error);
    void PreviewSelected();
    void SaveHistory();
    std::string RowAddress(int row) const;

    Mode m_mode;
    std::shared_ptr<Mailbox> m_mailbox;
    bool m_busy = false;
    // The server and logon the rows were listed with.
    quarvik::FtpAddress m_listed;
    bool m_haveListing = false;
    std::string m_folder = "/";
    std::string m_expandFolder;
    std::vector<std::string> m_names;
    std::vector<int64_t> m_sizes;
    std::vector<quarvik::FtpCandidate> m_chosen;
    QString m_previewAddress;
    std::unique_ptr<CFFPlayer> m_player;

    QComboBox* m_host;
    QLineEdit* m_port;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QCheckBox* m_anonymous;
    QLineEdit* m_folderText;
    CGdiplusButton* m_parent;
    CGdiplusButton* m_iconButton;
    CGdiplusButton* m_detailsButton;
    CGdiplusButton* m_connect;
    CGdiplusButton* m_ok;
    QStackedWidget* m_views;
    CMyListCtrl* m_list;
    QListView* m_icons;
    QWidget* m_preview = nullptr;
    QLabel* m_previewName = nullptr;
};
