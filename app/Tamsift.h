// The program's own console texts.
#ifndef TAMSIFT_H
#define TAMSIFT_H

// Prints the command line's synopsis.
void usage();

// Prints the attribute numbers and their names.
void list_attributes();

#endif
