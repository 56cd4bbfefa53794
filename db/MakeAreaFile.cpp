// Writes the area file that ships with the program: the 1,832-byte header with a record count of
// 0 at offset 4 and no records. A file already under the name is the user's and is never replaced.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeAreaFile <file>\n");
        return 2;
    }
    const std::string target = argv[1];
    // Written beside the target and linked in place: a failed write leaves no short file behind,
    // and the link refuses a name that is taken.
    const std::string building = target + ".building";
    const std::vector<unsigned char> header(1832, 0);
    std::FILE *file = std::fopen(building.c_str(), "wb");
    if (!file) {
        std::perror(building.c_str());
        return 1;
    }
    const bool written = std::fwrite(header.data(), 1, header.size(), file) == header.size();
    const bool closed = std::fclose(file) == 0;
    int code = 0;
    if (!written || !closed) {
        std::perror(building.c_str());
        code = 1;
    } else if (::link(building.c_str(), target.c_str()) != 0) {
        std::fprintf(stderr, "MakeAreaFile: %s: %s\n", target.c_str(),
                     errno == EEXIST ? "is there already and is left as it is" : std::strerror(errno));
        code = 1;
    }
    ::unlink(building.c_str());
    return code;
}
