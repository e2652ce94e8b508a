#pragma once

#include <QString>

// Every test process runs in folders of its own: HOME, the XDG folders, the
// runtime folder and TMPDIR point into a fresh temporary folder, so no test
// touches the user's settings, documents or temporary files.
namespace TestEnvironment {

// The private root of this process's folders.
QString root();

// The display of the shared test X session, or empty without one.
QString display();

// The folder holding the built program and the test helpers.
QString binaryFolder();

} // namespace TestEnvironment
