// Linked into every test: a test started by hand, outside cmake/run-test.sh,
// gets a fresh HOME of its own before main() runs, so that a test cleaning its
// ~/.Lumora or its working folder never reaches the developer's own.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

struct TestHome
{
    std::string made;

    TestHome()
    {
        const char *given = std::getenv("LUMORA_TEST_HOME");
        const char *home = std::getenv("HOME");
        if (given && home && std::strcmp(given, home) == 0)
            return;
        std::string pattern = std::filesystem::temp_directory_path() / "lumora-test-home-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("test home");
            std::exit(2);
        }
        made = pattern;
        const std::string run = made + "/run";
        std::filesystem::create_directory(run);
        std::filesystem::permissions(run, std::filesystem::perms::owner_all);
        setenv("HOME", made.c_str(), 1);
        setenv("LUMORA_TEST_HOME", made.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (made + "/.config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (made + "/.cache").c_str(), 1);
        setenv("XDG_DATA_HOME", (made + "/.local/share").c_str(), 1);
        if (chdir(made.c_str()) != 0) {
            std::perror("test home");
            std::exit(2);
        }
        std::fprintf(stderr, "test: started outside ctest, HOME is %s\n", made.c_str());
    }

    ~TestHome()
    {
        if (made.empty())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(made, ignored);
    }
};

const TestHome testHome;

} // namespace
