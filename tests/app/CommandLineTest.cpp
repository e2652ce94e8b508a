#include "app/CommandLine.h"

#include <gtest/gtest.h>

// What each command line turns into.  The parser runs before any
// application object exists, so these need no display.

namespace {

using Action = CommandLine::Action;
using Kind = CaptureRequest::Kind;

struct Case {
    const char* name;
    QStringList arguments;
    Action action;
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

const Case Cases[] = {
    {"Nothing", {}, Action::Run},
    {"FilesBecomeAbsolute",
     {s("a.pv"), s("../b c.jpg"), s("/tmp/x.bmp")},
     Action::Run,
     Kind::Desktop, 0, {}, false, true,
     {s("/home/u/work/a.pv"), s("/home/u/b c.jpg"), s("/tmp/x.bmp")}},
    {"DoubleDashEndsOptions", {s("--"), s("--help")}, Action::Run,
     Kind::Desktop, 0, {}, false, true, {s("/home/u/work/--help")}},
    {"Background", {s("--background")}, Action::Run,
     Kind::Desktop, 0, {}, false, true, {}, true},
    {"Help", {s("--help")}, Action::Help},
    {"HelpShort", {s("-h")}, Action::Help},
    {"HelpAfterFiles", {s("a.pv"), s("--help")}, Action::Help},
    {"Version", {s("--version")}, Action::Version},
    {"Convert", {s("--convert"), s("--whatever")}, Action::Convert},
    {"UnknownOption", {s("--frobnicate")}, Action::Invalid},
    {"CaptureDesktop", {s("capture"), s("desktop")}, Action::Capture, Kind::Desktop},
    {"CaptureWindow", {s("capture"), s("window")}, Action::Capture, Kind::Window},
    {"CapturePage", {s("capture"), s("page")}, Action::Capture, Kind::Page},
    {"CaptureLastRegion", {s("capture"), s("last-region")}, Action::Capture, Kind::LastRegion},
    {"CaptureEverything",
     {s("capture"), s("region"), s("--delay"), s("5"), s("--output"), s("shots/a.PNG"),
      s("--clipboard"), s("--no-edit")},
     Action::Capture, Kind::Region, 5, s("/home/u/work/shots/a.PNG"), true, false},
    {"OptionsWithEquals", {s("capture"), s("desktop"), s("--delay=2"), s("--output=/t/x.pv")},
     Action::Capture, Kind::Desktop, 2, s("/t/x.pv")},
    {"CaptureWithoutKind", {s("capture")}, Action::Invalid},
    {"CaptureUnknownKind", {s("capture"), s("screen")}, Action::Invalid},
    {"CaptureUnknownOption", {s("capture"), s("desktop"), s("--silent")}, Action::Invalid},
    {"DelayNotANumber", {s("capture"), s("desktop"), s("--delay"), s("soon")}, Action::Invalid},
    {"DelayNegative", {s("capture"), s("desktop"), s("--delay"), s("-1")}, Action::Invalid},
    {"DelayTooLong", {s("capture"), s("desktop"), s("--delay=3601")}, Action::Invalid},
    {"DelayWithoutValue", {s("capture"), s("desktop"), s("--delay")}, Action::Invalid},
    {"OutputWithoutValue", {s("capture"), s("desktop"), s("--output")}, Action::Invalid},
    {"OutputOfUnknownFormat", {s("capture"), s("desktop"), s("--output"), s("a.gif")},
     Action::Invalid},
    {"OutputWithoutExtension", {s("capture"), s("desktop"), s("--output"), s("shot")},
     Action::Invalid},
};

INSTANTIATE_TEST_SUITE_P(CommandLine, CommandLineCases, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The same request over D-Bus or the socket: a map whose values come
// from whoever calls, so wrong types and relative paths are refused.
TEST(CaptureRequestMap, RoundTripsAndRefusesWhatItCannotMean) {
    CaptureRequest sent;
    sent.kind = Kind::Region;
    sent.delaySeconds = 3;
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
