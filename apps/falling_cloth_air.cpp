/*
 * Starts the windowed falling_cloth_air program, handing it the command line.
 */
#include "viewer/window.hpp"

int main(int argc, char** argv) { return clothsim::runScene("falling_cloth_air", argc, argv); }
