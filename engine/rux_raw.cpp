// rux_raw: headerless raw sample files, one byte per sample value.
#include "rux_internal.h"

SNDSAMPLE *snd_loadrawsample(const char *name, int loopstart, int end, int playflags)
{
    rux_error = RUX_CANTOPEN;
    int handle = io_open(name);
    if (handle == -1) return nullptr;
    int length = io_filesize(handle);
    if (length < 0) {
        io_close(handle);
        return nullptr;
    }
    SNDSAMPLE *sample = snd_allocsample(length);
    if (!sample) {
        io_close(handle);
        return nullptr;
    }
    // Offsets stay inside the data: end 0, beyond the file or negative means
    // the whole file; the loop starts at the last byte at the latest, and a
    // negative loop start means the first byte.
    if (end <= 0 || end > length) end = length;
    int loop = loopstart < 0 ? 0 : loopstart;
    if (loop > length - 1) loop = length > 0 ? length - 1 : 0;

    rux_error = RUX_SHORTFILE;
    if (io_read(handle, sample->data, length) != length) {
        snd_freesample(sample);
        io_close(handle);
        return nullptr;
    }
    io_close(handle);
    sample->playflags = (unsigned char)(playflags | SND_PLAY);
    sample->loopstart = sample->data + loop;
    sample->dataend = sample->data + end;
    snd_ipcorrect(sample);
    rux_error = RUX_OK;
    return sample;
}
