// Built under the sonames of libraries the program opens at first use, with none of their functions.
extern "C" {
int QelvEmptyLibrary = 0;
}
