/*
 * Hands the command line to qz_main and returns its status.
 */
#include "app/app.h"

int main(int argc, char** argv) {
  return qz::qz_main(argc, argv);
}
