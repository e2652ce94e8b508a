// One run of the program's account storage against the desktop keyring:
//   pv-keyring-helper save <settings file> <password>   adds an account that saves it
//   pv-keyring-helper load <settings file>              prints what a new run finds
#include "accounts/AccountStore.h"
#include "accounts/AccountTable.h"
#include "accounts/KeychainVault.h"

#include <QCoreApplication>
#include <QSettings>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    QSettings settings(args.at(2), QSettings::IniFormat);
    KeychainVault vault; // the program's own entries, in the test's private keyring
    AccountStore store(settings, vault);
    AccountTable table;
    store.load(table);
    if (args.at(1) == QLatin1String("save") && args.size() == 4) {
        table.add();
        EmailAccount a;
        a.SMTPServer = QStringLiteral("smtp.example.org");
        a.SMTPUser = QStringLiteral("ann");
        a.SMTPPassword = args.at(3);
        a.SMTPAuthenticate = true;
        a.SMTPSavePassword = true;
        table.confirm(QStringLiteral("Work"), a);
        return store.save(table) ? 0 : 1;
    }
    if (args.at(1) == QLatin1String("load")) {
        std::printf("accounts=%d\nreachable=%d\npassword=%s\n", table.count(),
                    vault.reachable() ? 1 : 0, qPrintable(table.current().SMTPPassword));
        return 0;
    }
    return 2;
}
