// Tamsift's fixed console texts: the synopsis and the attribute table, shared
// by the run, the filter pass and the batch driver.
#ifndef TAMSIFT_USAGE_H
#define TAMSIFT_USAGE_H

// Prints the command line's synopsis.
void usage();

// Prints the attribute numbers and their names.
void list_attributes();

namespace tamsift {

struct Attribute {
    const char *accepted_text; // the argument that chooses it, exactly
    const char *list_line;     // its line in list_attributes()
    const char *echo_name;     // its name in the run's echo
};

// Row k describes attribute number k + 1.
extern const Attribute kAttributes[13];

// The attribute number (1-13) whose accepted text `text` is, byte for byte;
// 0 when it is none of them ("01", " 1" and "1.0" are none).
int attribute_number(const char *text);

} // namespace tamsift

#endif
