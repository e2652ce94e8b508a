/*
 * Checks how CommandLine::parse turns argument lists into an action, files, a background flag and
 * a capture request, one parameterised case per row of the Cases table. Every case parses against
 * the working folder /home/u/work, so relative files and outputs must come back absolute under it.
 * Invalid rows only need a non-empty error, run and other rows stop after files and background,
 * and capture rows also check each field of the request. A second test sends a CaptureRequest
 * through toMap() and fromMap() and lists maps that fromMap() must refuse with a reason.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

// What each command line turns into.  The parser runs before any
// application object exists, so these need no display.

namespace {

using Action = CommandLine::Action;
using Kind = CaptureRequest::Kind;

// One row of the table; fields a case does not set keep the defaults of a plain run.
struct Case {
    const char* name = "";
    QStringList arguments;
    Action action = Action::Run;
    // For captures: what the request holds.
    Kind kind = Kind::Desktop;
    int delay = 0;
    QString output;
    bool clipboard = false;
    bool edit = true;
    // For runs: the files, absolute.
    QStringList files = {};
    bool background = false;
};

QString s(const char* text) {
    return QString::fromUtf8(text);
}

class CommandLineCases : public ::testing::TestWithParam<Case> {};

// The error text is streamed on a failed action check, so a wrong parse shows why it failed.
TEST_P(CommandLineCases, ParsesAsAUserMeansIt) {
    const Case& c = GetParam();
    const CommandLine line = CommandLine::parse(c.arguments, s("/home/u/work"));
    ASSERT_EQ(line.action, c.action) << qPrintable(line.error);
    if (c.action == Action::Invalid) {
        EXPECT_FALSE(line.error.isEmpty()) << "a mistake is explained";
        return;
    }
    EXPECT_EQ(line.files, c.files);
    EXPECT_EQ(line.background, c.background);
    if (c.action != Action::Capture)
        return;
    EXPECT_EQ(line.capture.kind, c.kind);
    EXPECT_EQ(line.capture.delaySeconds, c.delay);
    EXPECT_EQ(line.capture.output, c.output);
    EXPECT_EQ(line.capture.clipboard, c.clipboard);
    EXPECT_EQ(line.capture.edit, c.edit);
}

// Builds a case with only the name, arguments and action set; run, other and capture add their own
// fields on top.
Case make(const char* name, QStringList arguments, Action action) {
    Case c;
    c.name = name;
    c.arguments = std::move(arguments);
    c.action = action;
    return c;
}

// A run with these files (absolute) and background flag.
Case run(const char* name, QStringList arguments, QStringList files = {}, bool background = false) {
    Case c = make(name, std::move(arguments), Action::Run);
    c.files = std::move(files);
    c.background = background;
    return c;
}

Case other(const char* name, QStringList arguments, Action action) {
    return make(name, std::move(arguments), action);
}

// Defaults are no delay, no output, no clipboard and editing on, matching a plain "capture
// <kind>".
Case capture(const char* name, QStringList arguments, Kind kind, int delay = 0, QString output = {},
             bool clipboard = false, bool edit = true) {
    Case c = make(name, std::move(arguments), Action::Capture);
    c.kind = kind;
    c.delay = delay;
    c.output = std::move(output);
    c.clipboard = clipboard;
    c.edit = edit;
    return c;
}

// Relative paths resolve against /home/u/work, so "../b c.jpg" becomes /home/u/b c.jpg; after
// "--", "--help" is a file, not an option.
const Case Cases[] = {
    run("Nothing", {}),
    run("FilesBecomeAbsolute", {s("a.pv"), s("../b c.jpg"), s("/tmp/x.bmp")},
        {s("/home/u/work/a.pv"), s("/home/u/b c.jpg"), s("/tmp/x.bmp")}),
    run("DoubleDashEndsOptions", {s("--"), s("--help")}, {s("/home/u/work/--help")}),
    run("Background", {s("--background")}, {}, true),
    other("Help", {s("--help")}, Action::Help),
    other("HelpShort", {s("-h")}, Action::Help),
    other("HelpAfterFiles", {s("a.pv"), s("--help")}, Action::Help),
    other("Version", {s("--version")}, Action::Version),
    other("Convert", {s("--convert"), s("--whatever")}, Action::Convert),
    other("UnknownOption", {s("--frobnicate")}, Action::Invalid),
    capture("CaptureDesktop", {s("capture"), s("desktop")}, Kind::Desktop),
    capture("CaptureWindow", {s("capture"), s("window")}, Kind::Window),
    capture("CapturePage", {s("capture"), s("page")}, Kind::Page),
    capture("CaptureLastRegion", {s("capture"), s("last-region")}, Kind::LastRegion),
    capture("CaptureEverything",
            {s("capture"), s("region"), s("--delay"), s("5"), s("--output"), s("shots/a.PNG"),
             s("--clipboard"), s("--no-edit")},
            Kind::Region, 5, s("/home/u/work/shots/a.PNG"), true, false),
    capture("OptionsWithEquals",
            {s("capture"), s("desktop"), s("--delay=2"), s("--output=/t/x.pv")}, Kind::Desktop, 2,
            s("/t/x.pv")),
    other("CaptureWithoutKind", {s("capture")}, Action::Invalid),
    other("CaptureUnknownKind", {s("capture"), s("screen")}, Action::Invalid),
    other("CaptureUnknownOption", {s("capture"), s("desktop"), s("--silent")}, Action::Invalid),
    other("DelayNotANumber", {s("capture"), s("desktop"), s("--delay"), s("soon")},
          Action::Invalid),
    other("DelayNegative", {s("capture"), s("desktop"), s("--delay"), s("-1")}, Action::Invalid),
    other("DelayTooLong", {s("capture"), s("desktop"), s("--delay=3601")}, Action::Invalid),
    other("DelayWithoutValue", {s("capture"), s("desktop"), s("--delay")}, Action::Invalid),
    other("OutputWithoutValue", {s("capture"), s("desktop"), s("--output")}, Action::Invalid),
    other("OutputOfUnknownFormat", {s("capture"), s("desktop"), s("--output"), s("a.gif")},
          Action::Invalid),
    other("OutputWithoutExtension", {s("capture"), s("desktop"), s("--output"), s("shot")},
          Action::Invalid),
};

// The case name becomes the test name, so every name must be unique and hold only letters, digits
// and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(CommandLine, CommandLineCases, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The same request over D-Bus or the socket: a map whose values come
// from whoever calls, so wrong types and relative paths are refused.
TEST(CaptureRequestMap, RoundTripsAndRefusesWhatItCannotMean) {
    CaptureRequest sent;
    sent.kind = Kind::Region;
    sent.delaySeconds = 3;
    // Spaces, a semicolon and $(...) in the output must come back unchanged.
    sent.output = s("/tmp/a b;$(rm -rf x).png");
    sent.clipboard = true;
    sent.edit = false;
    QString why;
    const auto back = CaptureRequest::fromMap(s("region"), sent.toMap(), &why);
    ASSERT_TRUE(back) << qPrintable(why);
    EXPECT_EQ(back->kind, Kind::Region);
    EXPECT_EQ(back->delaySeconds, 3);
    EXPECT_EQ(back->output, sent.output) << "a file name, taken as it is";
    EXPECT_TRUE(back->clipboard);
    EXPECT_FALSE(back->edit);

    // A kind fromMap does not know, a delay given as text or below zero, a relative or .tiff
    // output, a clipboard given as a number and an unknown key are all refused.
    const std::pair<const char*, QVariantMap> refused[] = {
        {"window-ish", {}},
        {"desktop", {{s("delay"), s("5")}}},
        {"desktop", {{s("delay"), -2}}},
        {"desktop", {{s("output"), s("relative.png")}}},
        {"desktop", {{s("output"), s("/abs/a.tiff")}}},
        {"desktop", {{s("clipboard"), 1}}},
        {"desktop", {{s("colour"), true}}},
    };
    for (const auto& [kind, options] : refused) {
        why.clear();
        EXPECT_FALSE(CaptureRequest::fromMap(s(kind), options, &why)) << kind;
        EXPECT_FALSE(why.isEmpty());
    }
}

} // namespace
