#pragma once

// The studio session of the web page, as C functions for the page's JavaScript (cwrap): the same
// Studio, keys, mouse, numbers, help and recording as the studio's window, and the cells and the
// camera matrix for its WebGL drawing. One session per page, as one per window. Strings returned
// stay valid until the next call that returns a string.
extern "C" {

int clothsim_scene_count();
const char* clothsim_scene_name(int index);
const char* clothsim_scene_title(int index);
// The index of the scene on show.
int clothsim_scene_index();
// Starts scene `index` fresh and paused, as the studio's keys 1 to 7 do.
void clothsim_open(int index);

// A key as the canvas receives it; whether the picture changed.
int clothsim_key(int key);
// Every press and setting of a clothsim script, in order, as keys of the canvas and changes in
// the panel: "" when done, otherwise the fault in one line (a malformed script presses nothing; a
// refused setting stops the script there).
const char* clothsim_keys(const char* script);
// NAME=VALUE in the running scene, recorded as [NAME=VALUE]: "" when taken, otherwise why not.
const char* clothsim_set(const char* name, const char* value);
// One frame of play.
void clothsim_frame();
int clothsim_playing();
void clothsim_set_playing(int playing);

int clothsim_help_shown();
int clothsim_strain_colours();
// The numbers, a halt's explanation, the last save's notice and the help: lines separated by "\n".
const char* clothsim_status(double framesPerSecond);
const char* clothsim_halt();
const char* clothsim_notice();
const char* clothsim_help();
// The presses since the scene started, as a clothsim script; whether the hand moved the cloth.
const char* clothsim_script();
int clothsim_hand_moved();
// The cloth as `clothsim --state` writes it.
const char* clothsim_state_csv();
// Where the key "k" saves its recordings.
const char* clothsim_recordings_folder();

// The mouse, in pixels of a view of width x height, (0, 0) its top-left corner; button 0 is the
// left one, 2 the right one.
void clothsim_mouse_press(int button, double x, double y, int width, int height);
void clothsim_mouse_release(int button);
void clothsim_mouse_move(double x, double y, int width, int height);
void clothsim_wheel(int closer);

// Builds the picture of a view of width x height: returns how many vertices it has, filled
// triangles or outline segments (clothsim_outlines says which), each as six floats at
// clothsim_vertex_data (x, y, z, red, green, blue), and the clip matrix at clothsim_clip_matrix.
int clothsim_build_picture(int width, int height);
int clothsim_outlines();
const float* clothsim_vertex_data();
const float* clothsim_clip_matrix();
// The colour behind the cloth: red, green, blue.
const float* clothsim_background_colour();

// The strain colours: the strain shown fully red, and the colour of a strain as red, green, blue.
float clothsim_full_strain();
const float* clothsim_strain_colour(float strain);
}
