// sntw: the grammar checker's entry, handed to the toolkit.
#include "sntw.h"

int main(int argc, char** argv) { return tk_run(checker_config(), argc, argv); }
