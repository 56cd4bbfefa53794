// Writes the area file that ships with the program: the 1,832-byte header with a record count of
// 0 at offset 4 and no records.
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeAreaFile <file>\n");
        return 2;
    }
    const std::vector<unsigned char> header(1832, 0);
    std::FILE *file = std::fopen(argv[1], "wb");
    if (!file) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(header.data(), 1, header.size(), file) == header.size();
    return (std::fclose(file) == 0 && written) ? 0 : 1;
}
