/*
 * Turns the argument list into a CommandLine value without touching any display. The first
 * argument picks the mode: --convert stops parsing at once, "capture" hands the rest to
 * parseCapture, and otherwise each argument is an option or a file resolved against the given
 * folder. Every mistake becomes Action::Invalid with a message.
 */
#include "app/CommandLine.h"

#include <QDir>

namespace {

// Only action and error are set; all other fields keep their defaults.
CommandLine invalid(const QString& why) {
    CommandLine line;
    line.action = CommandLine::Action::Invalid;
    line.error = why;
    return line;
}

// args starts with the kind. For example, ["region", "--delay=5", "--output", "shot.png"] gives
// Region, five seconds and an output made absolute against cwd.
CommandLine parseCapture(const QStringList& args, const QDir& cwd) {
    if (args.isEmpty())
        return invalid(QStringLiteral("capture needs what to capture: desktop, window, region, "
                                      "page or last-region"));
    const std::optional<CaptureRequest::Kind> kind = CaptureRequest::kindNamed(args.first());
    if (!kind)
        return invalid(QStringLiteral("unknown capture \"%1\"").arg(args.first()));
    CommandLine line;
    line.action = CommandLine::Action::Capture;
    CaptureRequest& r = line.capture;
    r.kind = *kind;
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // "--name VALUE" or "--name=VALUE" for the options with a value.
        const auto value = [&](const char* name, QString* out) {
            const QString option = QLatin1String(name);
            if (arg == option && i + 1 < args.size()) {
                *out = args.at(++i);
                return true;
            }
            if (arg.startsWith(option + QLatin1Char('='))) {
                *out = arg.mid(option.size() + 1);
                return true;
            }
            return false;
        };
        QString text;
        if (arg == QLatin1String("--clipboard")) {
            r.clipboard = true;
        } else if (arg == QLatin1String("--no-edit")) {
            r.edit = false;
        } else if (value("--delay", &text)) {
            bool ok = false;
            const int seconds = text.toInt(&ok);
            // toInt fails on fractions and words, so "1.5" and "five" are refused just like -1 or
            // 3601.
            if (!ok || seconds < 0 || seconds > CaptureRequest::MaxDelaySeconds)
                return invalid(QStringLiteral("--delay takes whole seconds from 0 to %1, not "
                                              "\"%2\"")
                                   .arg(CaptureRequest::MaxDelaySeconds)
                                   .arg(text));
            r.delaySeconds = seconds;
        } else if (value("--output", &text)) {
            if (text.isEmpty() || !CaptureRequest::outputFormatKnown(text))
                return invalid(
                    QStringLiteral("--output must name a file ending in .%1")
                        .arg(CaptureRequest::outputFormats().join(QStringLiteral(", ."))));
            // Resolved against cwd and cleaned here, so "../a.png" given in /home/u/pics becomes
            // /home/u/a.png.
            r.output = QDir::cleanPath(cwd.absoluteFilePath(text));
        } else if (arg == QLatin1String("--delay") || arg == QLatin1String("--output")) {
            return invalid(QStringLiteral("%1 needs a value").arg(arg));
        } else {
            return invalid(QStringLiteral("unknown capture option \"%1\"").arg(arg));
        }
    }
    return line;
}

} // namespace

CommandLine CommandLine::parse(const QStringList& arguments, const QString& workingFolder) {
    const QDir cwd(workingFolder);
    CommandLine line;
    // Recognised only in the first position; nothing after it is parsed here.
    if (arguments.value(0) == QLatin1String("--convert")) {
        line.action = Action::Convert;
        return line;
    }
    if (arguments.value(0) == QLatin1String("capture"))
        return parseCapture(arguments.mid(1), cwd);
    // After "--", every argument is taken as a file name, even one that starts with a dash.
    bool optionsEnded = false;
    for (const QString& arg : arguments) {
        if (!optionsEnded && arg == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded &&
                   (arg == QLatin1String("--help") || arg == QLatin1String("-h"))) {
            // Help and version end parsing at once and drop any files or --background seen before
            // them, unless they come after "--".
            CommandLine help;
            help.action = Action::Help;
            return help;
        } else if (!optionsEnded && arg == QLatin1String("--version")) {
            CommandLine version;
            version.action = Action::Version;
            return version;
        } else if (!optionsEnded && arg == QLatin1String("--background")) {
            line.background = true;
        } else if (!optionsEnded && arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            return invalid(QStringLiteral("unknown option \"%1\"").arg(arg));
        } else {
            line.files << QDir::cleanPath(cwd.absoluteFilePath(arg));
        }
    }
    return line;
}

QString CommandLine::usage() {
    return QStringLiteral(
        "Usage: pictavo [--background] [FILE...]\n"
        "       pictavo capture desktop|window|region|page [--delay SECONDS]\n"
        "                       [--output FILE] [--clipboard] [--no-edit]\n"
        "       pictavo capture last-region [options as above]\n"
        "       pictavo --convert [OPTIONS] FILE...\n"
        "       pictavo --help | --version\n"
        "\n"
        "Captures the screen and annotates it with comment boxes and arrows.\n"
        "\n"
        "  FILE...            open these pictures or documents (.pv, PNG, JPEG, BMP,\n"
        "                     GIF, WebP, TIFF)\n"
        "  --background       start into the tray without showing the window\n"
        "\n"
        "Capture (handed to the running copy; without one the program starts):\n"
        "  desktop            every monitor\n"
        "  window             the active window\n"
        "  region             a part of the desktop dragged out with the mouse\n"
        "  page               the whole page of the active Chromium window\n"
        "  last-region        the same part of the desktop as the last region\n"
        "  --delay SECONDS    count down first (Esc cancels)\n"
        "  --output FILE      write the picture; .pv, .png, .jpg, .bmp or .webp\n"
        "  --clipboard        put the picture on the clipboard\n"
        "  --no-edit          do not open it in the window; with --output and no\n"
        "                     running copy the program ends once the file is written\n"
        "\n"
        "Exit status: 0 captured (or done), 1 cancelled, 2 wrong usage, 3 failed.\n"
        "D-Bus: com.kestrova.Pictavo at /com/kestrova/Pictavo (see the README).\n");
}

QString CommandLine::version() {
    return QStringLiteral("pictavo 2.0\n");
}
