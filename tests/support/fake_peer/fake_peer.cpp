// Stands in for KV_Browser.exe and KV_Filehost.exe in the course starter's and the
// course-ware tests: copied under those names, it writes its arguments, one a line, to
// "<its own path>.args" and then waits until it is ended.
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    const std::string report = std::string(argv[0]) + ".args";
    {
        std::ofstream out(report + ".part", std::ios::trunc);
        for (int i = 1; i < argc; ++i) {
            out << argv[i] << '\n';
        }
    }
    std::rename((report + ".part").c_str(), report.c_str());  // the test sees it whole
    while (true) {
        ::pause();
    }
}
