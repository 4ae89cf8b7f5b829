/* A C program of someone else's that links the installed normalisation library through its
 * pkg-config file only. Prints the written form of each argument. */
#include <stdio.h>
#include <textnorm.h>

int main(int argc, char** argv) {
    printf("textnorm %s\n", textnorm_version());
    for (int i = 1; i < argc; ++i) {
        char* written = textnorm_normalize_sentence(argv[i]);
        if (!written) return 1;
        printf("%s\n", written);
        textnorm_free_string(written);
    }
    return 0;
}
