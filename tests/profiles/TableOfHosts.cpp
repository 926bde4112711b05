// Prints the README's table of hosts as the profile table makes it (readme_table.sh compares).
#include <cstdio>

#include "host/hosts/ProfileText.h"

int main() {
    std::fputs(atshost::TableOfHosts().c_str(), stdout);
    return 0;
}
