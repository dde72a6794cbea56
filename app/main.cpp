// kvsa: command-line analyser of web-server access logs.
#include <cstdio>

int main(int argc, char** argv) {
    (void)argv;
    if (argc < 2) {
        printf("kvsa: web-server access log analyser\nUsage: kvsa [options]\n");
    }
    return 0;
}
