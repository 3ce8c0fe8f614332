#include "app/appsettings.h"
#include "browser/extensionregistrar.h"
#include "dialogtesting.h"
#include "presets/downloadsgroup.h"
#include "presets/optionsdialog.h"
#include "testenvironment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Tarnwick;
using namespace DialogTesting;

namespace {

// Reports the entry points it is given and records what the dialog applies, as "1011" for
// Apply(true, false, true, true), or "repair" for a rewrite of the host manifests. Enable is the real one, so
// its mapping is part of the test.
class RecordingRegistrar : public ExtensionRegistrar {
public:
    explicit RecordingRegistrar(EntryPoints present)
        : present_(present) {}
    int QueryState(bool& contextMenu, bool& toolbarButton, bool& toolsMenu) override {
        contextMenu = present_.contextMenu;
        toolbarButton = present_.toolbarButton;
        toolsMenu = present_.toolsMenu;
        const int count = int(contextMenu) + int(toolbarButton) + int(toolsMenu);
        return count == 0 ? 0 : count == 3 ? 2 : 1;
    }
    bool Apply(bool registerLibrary, bool contextMenu, bool toolbarButton, bool toolsMenu) override {
        QString call;
        for (bool flag : {registerLibrary, contextMenu, toolbarButton, toolsMenu})
            call += flag ? QLatin1Char('1') : QLatin1Char('0');
        applied.append(call);
        return true;
    }
    QStringList RepairHostManifests() const override {
        applied.append(QStringLiteral("repair"));
        return {};
    }
    mutable QStringList applied;

private:
    EntryPoints present_;
};

EntryPoints Entries(const char* flags) {
    return {flags[0] == '1', flags[1] == '1', flags[2] == '1'};
}

bool Checked(QWidget& dialog, int id) {
    return FindControl<QCheckBox>(dialog, id)->isChecked();
}

} // namespace

class OptionsDialogTest : public QObject {
    Q_OBJECT

private slots:
    void okStoresAsTypedCancelStoresNothing_data() {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }

    void okStoresAsTypedCancelStoresNothing() {
        QFETCH(bool, ok);
        TestSupport::IsolatedProfile profile;
        AppSettings settings;
        settings.defaultFolder = QStringLiteral("/old/folder");
        settings.player = QStringLiteral("oldplayer");
        OptionsDialog dialog(settings);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(FindControl<QComboBox>(dialog, 1010)->currentText(), QStringLiteral("/old/folder"));

        FindControl<QCheckBox>(dialog, 1048)->click();
        FindControl<QCheckBox>(dialog, 1035)->click();
        auto* folder = FindControl<QComboBox>(dialog, 1010)->lineEdit();
        folder->clear();
        // Neither text is checked or tidied: a missing folder shows where it is used.
        QTest::keyClicks(folder, QStringLiteral(" /no such/folder "));
        auto* player = FindControl<QLineEdit>(dialog, 1042);
        player->clear();
        QTest::keyClicks(player, QStringLiteral("not a program"));
        ok ? dialog.accept() : dialog.reject();

        QCOMPARE(settings.alwaysOverwrite, ok);
        QCOMPARE(settings.autoStart, ok);
        QCOMPARE(settings.defaultFolder,
                 ok ? QStringLiteral(" /no such/folder ") : QStringLiteral("/old/folder"));
        QCOMPARE(settings.player, ok ? QStringLiteral("not a program") : QStringLiteral("oldplayer"));
    }

    void folderFieldListsRecentFoldersButShowsStoredOne() {
        TestSupport::IsolatedProfile profile;
        QTemporaryDir recent;
        AppSettings settings;
        settings.recentFolderList.Add(recent.path());
        OptionsDialog dialog(settings);
        auto* field = FindControl<QComboBox>(dialog, 1010);
        QCOMPARE(field->count(), 1);
        QCOMPARE(field->currentText(), QString());
        dialog.accept();
        QCOMPARE(settings.defaultFolder, QString());
    }

    void folderBrowserStartsAtFieldOrVideoFolder_data() {
        QTest::addColumn<bool>("emptyField");
        QTest::newRow("empty field: video folder") << true;
        QTest::newRow("folder in field") << false;
    }

    void folderBrowserStartsAtFieldOrVideoFolder() {
        QFETCH(bool, emptyField);
        TestSupport::IsolatedProfile profile;
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
        QVERIFY(videos.startsWith(home.path()));
        QTemporaryDir chosen;
        AppSettings settings;
        settings.defaultFolder = emptyField ? QString() : chosen.path();
        OptionsDialog dialog(settings);
        dialog.show();

        QString startFolder;
        QString title;
        ModalAnswer answer(&dialog, [&](QWidget* modal) {
            if (auto* browser = qobject_cast<QFileDialog*>(modal)) {
                startFolder = browser->directory().absolutePath();
                title = browser->windowTitle();
                browser->reject();
            }
        });
        dialog.BrowseFolder();
        qputenv("HOME", oldHome);

        QVERIFY(answer.Answered());
        QCOMPARE(title, QStringLiteral("Select a default folder to save download"));
        QCOMPARE(startFolder, emptyField ? videos : chosen.path());
        QVERIFY(QFileInfo(startFolder).isDir());
        // Cancelling the browser leaves the text as it was.
        QCOMPARE(FindControl<QComboBox>(dialog, 1010)->currentText(), settings.defaultFolder);
    }

    void browserBoxesDisabledWithoutIntegration() {
        TestSupport::IsolatedProfile profile;
        AppSettings settings;
        OptionsDialog dialog(settings);
        for (int id : {1029, 1031, 1018, 1034}) {
            auto* box = FindControl<QCheckBox>(dialog, id);
            QVERIFY(!box->isEnabled());
            QCOMPARE(box->toolTip(), QString::fromLatin1(OptionsDialog::BrowserUnavailableTip));
        }
        QVERIFY(FindControl(dialog, 1035)->isEnabled());
    }

    void browserBoxesShowWhatIsPresent_data() {
        QTest::addColumn<QString>("present");
        QTest::newRow("nothing") << QStringLiteral("000");
        QTest::newRow("only the Tools menu item") << QStringLiteral("001");
        QTest::newRow("context items and toolbar button") << QStringLiteral("110");
        QTest::newRow("all three") << QStringLiteral("111");
    }

    void browserBoxesShowWhatIsPresent() {
        QFETCH(QString, present);
        TestSupport::IsolatedProfile profile;
        AppSettings settings;
        RecordingRegistrar registrar(Entries(qPrintable(present)));
        OptionsDialog dialog(settings, &registrar);
        const bool any = present != QStringLiteral("000");
        QCOMPARE(Checked(dialog, 1029), any);
        const int subBoxes[] = {1031, 1018, 1034};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(Checked(dialog, subBoxes[i]), present[i] == QLatin1Char('1'));
            QCOMPARE(FindControl(dialog, subBoxes[i])->isEnabled(), any);
        }
    }

    // What reaches the registrar for a sequence of clicks: on OK, Enable when one of the four
    // boxes differs from the opening, else a repair of the manifests while an entry point is
    // ticked; the extension box ticks all three when switched on and keeps (but disables) the
    // ticks when switched off.
    void browserChoiceReachesRegistrar_data() {
        QTest::addColumn<QString>("present");
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("applied");
        QTest::newRow("only Tools, OK unchanged")
            << QStringLiteral("001") << QList<int>{} << true << QStringList{QStringLiteral("repair")};
        QTest::newRow("all off, OK unchanged")
            << QStringLiteral("000") << QList<int>{} << true << QStringList{};
        QTest::newRow("extension switched off")
            << QStringLiteral("001") << QList<int>{1029} << true << QStringList{QStringLiteral("0000")};
        QTest::newRow("extension switched on ticks all")
            << QStringLiteral("000") << QList<int>{1029} << true << QStringList{QStringLiteral("1111")};
        QTest::newRow("off and on again offers all three")
            << QStringLiteral("100") << QList<int>{1029, 1029} << true << QStringList{QStringLiteral("1111")};
        QTest::newRow("toolbar button taken away")
            << QStringLiteral("111") << QList<int>{1018} << true << QStringList{QStringLiteral("1101")};
        QTest::newRow("a box changed and changed back") << QStringLiteral("100") << QList<int>{1034, 1034}
                                                        << true << QStringList{QStringLiteral("repair")};
        QTest::newRow("Cancel touches nothing")
            << QStringLiteral("111") << QList<int>{1029} << false << QStringList{};
    }

    void browserChoiceReachesRegistrar() {
        QFETCH(QString, present);
        QFETCH(QList<int>, clicks);
        QFETCH(bool, ok);
        QFETCH(QStringList, applied);
        TestSupport::IsolatedProfile profile;
        AppSettings settings;
        RecordingRegistrar registrar(Entries(qPrintable(present)));
        OptionsDialog dialog(settings, &registrar);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (int id : clicks)
            FindControl<QCheckBox>(dialog, id)->click();
        if (clicks == QList<int>{1029} && present != QStringLiteral("000")) {
            // Switched off: the sub-boxes are disabled but keep what they showed.
            const int subBoxes[] = {1031, 1018, 1034};
            for (int i = 0; i < 3; ++i) {
                QVERIFY(!FindControl(dialog, subBoxes[i])->isEnabled());
                QCOMPARE(Checked(dialog, subBoxes[i]), present[i] == QLatin1Char('1'));
            }
        }
        ok ? dialog.accept() : dialog.reject();
        QCOMPARE(registrar.applied, applied);
    }

    void browserTextsNameTheWebBrowser() {
        TestSupport::IsolatedProfile profile;
        AppSettings settings;
        RecordingRegistrar registrar(Entries("000"));
        OptionsDialog dialog(settings, &registrar);
        QCOMPARE(FindControl<QCheckBox>(dialog, 1029)->text(),
                 QStringLiteral("&Enable web browser extension"));
        QCOMPARE(FindControl<QCheckBox>(dialog, 1035)->text(),
                 QStringLiteral("Be&gin downloading automatically when starting from the web browser"));
        QCOMPARE(FindControl<QCheckBox>(dialog, 1034)->text(), QStringLiteral("Tools &menu item"));
        QVERIFY(FindControl(dialog, 1034)->toolTip().contains(QStringLiteral("Firefox")));
        QVERIFY(dialog.findChild<QGroupBox*>()->title() == QStringLiteral("Web Browser Extension"));
    }

    // A height the list does not offer (typed into the file) is shown as it is and kept; a
    // choice in the boxes is stored as the rule reads it.
    void pictureBoxesShowAndStoreTheRule() {
        TestSupport::IsolatedProfile profile;
        AppSettings settings;
        settings.largestPicture = 1000;
        settings.preferredCodec = QStringLiteral("vp9");
        {
            OptionsDialog dialog(settings);
            QCOMPARE(FindControl<QComboBox>(dialog, 1125)->currentText(), QStringLiteral("1000p"));
            QCOMPARE(FindControl<QComboBox>(dialog, 1126)->currentText(), QStringLiteral("VP9"));
            dialog.accept();
            QCOMPARE(settings.largestPicture, 1000);
            QCOMPARE(settings.preferredCodec, QStringLiteral("vp9"));
        }
        OptionsDialog dialog(settings);
        auto* largest = FindControl<QComboBox>(dialog, 1125);
        largest->setCurrentIndex(largest->findText(QStringLiteral("720p")));
        FindControl<QComboBox>(dialog, 1126)->setCurrentIndex(0);
        QVERIFY(FindControl<QCheckBox>(dialog, 1127)->isChecked()); // on unless switched off
        FindControl<QCheckBox>(dialog, 1127)->click();
        dialog.accept();
        QVERIFY(!settings.embedMetadata);
        QCOMPARE(settings.largestPicture, 720);
        QCOMPARE(settings.preferredCodec, QString());
    }

    void subtitleFieldsShowAndStoreTheWish() {
        TestSupport::IsolatedProfile profile;
        AppSettings settings;
        settings.subtitleLanguages = QStringLiteral("en,de");
        settings.automaticCaptions = true;
        settings.embedSubtitles = false;
        OptionsDialog dialog(settings);
        auto* languages = FindControl<QLineEdit>(dialog, 1128);
        auto* automatic = FindControl<QCheckBox>(dialog, 1129);
        auto* embed = FindControl<QCheckBox>(dialog, 1130);
        QCOMPARE(languages->text(), QStringLiteral("en,de"));
        QVERIFY(automatic->isChecked());
        QVERIFY(!embed->isChecked());
        languages->setText(QStringLiteral("  all "));
        automatic->click();
        embed->click();
        dialog.accept();
        QCOMPARE(settings.subtitleLanguages, QStringLiteral("all"));
        QVERIFY(!settings.automaticCaptions);
        QVERIFY(settings.embedSubtitles);
    }

    // Where every job's cookies come from: a browser yt-dlp cannot read is refused, with the
    // names it can, and nothing is stored.
    void cookieSourcesAreStoredOrRefused_data() {
        QTest::addColumn<QString>("browser");
        QTest::addColumn<bool>("taken");
        QTest::newRow("none") << "" << true;
        QTest::newRow("a browser") << "chromium" << true;
        QTest::newRow("a browser's profile folder") << " firefox:/home/me/.mozilla/p1 " << true;
        QTest::newRow("a browser yt-dlp cannot read") << "safari" << false;
        QTest::newRow("a profile with no name") << "firefox:" << false;
    }

    void cookieSourcesAreStoredOrRefused() {
        QFETCH(QString, browser);
        QFETCH(bool, taken);
        TestSupport::IsolatedProfile profile;
        AppSettings settings;
        OptionsDialog dialog(settings);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClicks(FindControl<QLineEdit>(dialog, 1131), QStringLiteral(" /home/me/cookies.txt "));
        FindControl<QComboBox>(dialog, 1132)->setEditText(browser);
        QString warning;
        ModalAnswer answer(&dialog, [&](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                warning = box->text();
                box->accept();
            }
        });
        dialog.accept();
        if (!taken) {
            QVERIFY2(warning.contains(QStringLiteral("firefox, chromium")), qPrintable(warning));
            QVERIFY(settings.cookiesFile.isEmpty() && settings.cookiesFromBrowser.isEmpty());
            return;
        }
        QVERIFY2(warning.isEmpty(), qPrintable(warning));
        QCOMPARE(settings.cookiesFile, QStringLiteral("/home/me/cookies.txt"));
        QCOMPARE(settings.cookiesFromBrowser, browser.trimmed());
    }

    // The proxy's password lives in a field of its own that does not show it; the address field
    // never holds it. What OK stores is the address with the password put back, the stored text
    // itself while neither field changed, and nothing at all for an address no run could use.
    void networkFieldsStoreWhatTheyMakeUp_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("address"); // null: left as shown
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected"); // null: refused, nothing stored
        const QString withPassword = QStringLiteral("http://me:p%40ss@proxy.example:3128");
        QTest::newRow("untouched: the stored text as it was")
            << withPassword << QString() << QString() << withPassword;
        QTest::newRow("new password") << withPassword << QString() << QStringLiteral("n3w")
                                      << QStringLiteral("http://me:n3w@proxy.example:3128");
        QTest::newRow("password cleared") << withPassword << QString() << QStringLiteral("")
                                          << QStringLiteral("http://me@proxy.example:3128");
        QTest::newRow("typed, with a password that needs escaping")
            << QString() << QStringLiteral(" socks5h://me@127.0.0.2:1080 ") << QStringLiteral("a:b@c")
            << QStringLiteral("socks5h://me:a:b%40c@127.0.0.2:1080");
        QTest::newRow("cleared: no proxy")
            << withPassword << QStringLiteral("") << QStringLiteral("") << QStringLiteral("");
        QTest::newRow("a password without a user")
            << QString() << QStringLiteral("http://proxy.example:3128") << QStringLiteral("p") << QString();
        QTest::newRow("no port") << QString() << QStringLiteral("http://proxy.example") << QString()
                                 << QString();
        QTest::newRow("a scheme no transfer takes")
            << QString() << QStringLiteral("ftp://proxy.example:21") << QString() << QString();
        QTest::newRow("a path") << QString() << QStringLiteral("http://proxy.example:3128/x") << QString()
                                << QString();
    }

    void networkFieldsStoreWhatTheyMakeUp() {
        QFETCH(QString, stored);
        QFETCH(QString, address);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        TestSupport::IsolatedProfile profile;
        AppSettings settings;
        settings.proxy = stored;
        settings.downloadsAtOnce = 3;
        OptionsDialog dialog(settings);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* addressField = FindControl<QLineEdit>(dialog, 1123);
        auto* passwordField = FindControl<QLineEdit>(dialog, 1124);
        QCOMPARE(passwordField->echoMode(), QLineEdit::Password);
        QVERIFY(!addressField->text().contains(QStringLiteral("ss@")));
        QCOMPARE(FindControl<QSpinBox>(dialog, 1120)->value(), 3);

        FindControl<QSpinBox>(dialog, 1120)->setValue(4);
        FindControl<QSpinBox>(dialog, 1121)->setValue(1);
        FindControl<QSpinBox>(dialog, 1122)->setValue(512);
        if (!address.isNull()) {
            addressField->clear();
            QTest::keyClicks(addressField, address);
        }
        if (!password.isNull()) {
            passwordField->clear();
            QTest::keyClicks(passwordField, password);
        }
        QString warning;
        ModalAnswer answer(&dialog, [&](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                warning = box->text();
                box->accept();
            }
        });
        dialog.accept();

        if (expected.isNull()) {
            QCOMPARE(warning, QString::fromLatin1(DownloadsGroup::UnusableProxyText));
            QVERIFY(dialog.isVisible());
            QCOMPARE(settings.proxy, stored);
            QCOMPARE(settings.downloadsAtOnce, 3);
            return;
        }
        QVERIFY(warning.isEmpty());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(settings.proxy, expected);
        QCOMPARE(settings.downloadsAtOnce, 4);
        QCOMPARE(settings.downloadsPerSite, 1);
        QCOMPARE(settings.speedLimit, 512);
    }
};

QTEST_MAIN(OptionsDialogTest)
#include "tst_optionsdialog.moc"
