// The editor's linked "DAT!" data file: EDITOR.SPR (icons), EDITFONT.SPR
// (font) and EDITOR.PAL (palette), built from the pixel art in this folder
// when the program is built. Opened with io_openlinkeddatafile.
#ifndef EDITORDATA_H
#define EDITORDATA_H

extern const unsigned char editordatafile[7082];

#endif
