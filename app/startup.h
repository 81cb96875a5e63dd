#pragma once

#include <QString>

// The whole life of the program: prepares the process, builds the application
// object, opens the first window, runs the event loop and shuts down. Returns
// the exit status (always 0).
int lumoraMain(int argc, char *argv[]);

// Step 7 of start-up, for a lower-cased render hint: the log line's back-end
// name; "opengl" wins over "software", anything else is the RHI default.
enum class RenderBackend { OpenGL, Software, Rhi };
RenderBackend renderBackendFor(const QString &hint);
