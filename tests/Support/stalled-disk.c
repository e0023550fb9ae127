// A disk that does not answer, for tests: a FUSE file system holding one file, movie.mov (also
// named description.fcpxml and collection.assetcollection), whose reads
// wait until a line (or the end) arrives on standard input and then read the backing file. Every
// read of it reaches this program (direct I/O), so a reader is held inside the read as on a network
// file system that went away; opening, closing and looking at the file answer at once, unless
// "looks" is given: then looking at the file (stat) waits as its reads do. Given a number of
// milliseconds instead, it is a slow disk: every read answers after that long.
//     quorvella-stalled-disk <mount point> <backing file> [looks | <milliseconds a read takes>]
// Prints "ready" once the file system is mounted. Ends on SIGTERM or at the end of its input,
// unmounting it.
#define FUSE_USE_VERSION 31

#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static const char *const paths[] = {"/movie.mov", "/description.fcpxml", "/collection.assetcollection"};
static const int pathCount = sizeof paths / sizeof *paths;
static int backing = -1;
static off_t backingSize = 0;
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t releasedChanged = PTHREAD_COND_INITIALIZER;
static int released = 0;
static long readMs = -1;
static int holdLooks = 0;

static int isFile(const char *path)
{
    for (int i = 0; i < pathCount; ++i)
        if (strcmp(path, paths[i]) == 0)
            return 1;
    return 0;
}

static void awaitReleased(void)
{
    pthread_mutex_lock(&lock);
    while (!released)
        pthread_cond_wait(&releasedChanged, &lock);
    pthread_mutex_unlock(&lock);
}

static void *awaitRelease(void *unused)
{
    (void)unused;
    char line[64];
    // A line or the end of the input lets every read go on; the end (the test is gone) also ends
    // this program, which unmounts the file system.
    const int ended = !fgets(line, sizeof line, stdin);
    pthread_mutex_lock(&lock);
    released = 1;
    pthread_cond_broadcast(&releasedChanged);
    pthread_mutex_unlock(&lock);
    if (ended)
        kill(getpid(), SIGTERM);
    return NULL;
}

static void *initialised(struct fuse_conn_info *connection, struct fuse_config *config)
{
    (void)connection;
    config->direct_io = 1;
    config->attr_timeout = 0;
    config->entry_timeout = 0;
    printf("ready\n");
    fflush(stdout);
    return NULL;
}

static int attributes(const char *path, struct stat *status, struct fuse_file_info *file)
{
    (void)file;
    memset(status, 0, sizeof *status);
    if (strcmp(path, "/") == 0) {
        status->st_mode = S_IFDIR | 0755;
        status->st_nlink = 2;
        return 0;
    }
    if (!isFile(path))
        return -ENOENT;
    if (holdLooks)
        awaitReleased();
    status->st_mode = S_IFREG | 0444;
    status->st_nlink = 1;
    status->st_size = backingSize;
    return 0;
}

static int list(const char *path, void *buffer, fuse_fill_dir_t fill, off_t offset, struct fuse_file_info *file,
                enum fuse_readdir_flags flags)
{
    (void)offset;
    (void)file;
    (void)flags;
    if (strcmp(path, "/") != 0)
        return -ENOENT;
    fill(buffer, ".", NULL, 0, 0);
    fill(buffer, "..", NULL, 0, 0);
    for (int i = 0; i < pathCount; ++i)
        fill(buffer, paths[i] + 1, NULL, 0, 0);
    return 0;
}

static int openFile(const char *path, struct fuse_file_info *file)
{
    if (!isFile(path))
        return -ENOENT;
    if ((file->flags & O_ACCMODE) != O_RDONLY)
        return -EACCES;
    file->direct_io = 1;
    return 0;
}

static int readFile(const char *path, char *buffer, size_t size, off_t offset, struct fuse_file_info *file)
{
    (void)path;
    (void)file;
    if (readMs >= 0) {
        const struct timespec late = {readMs / 1000, readMs % 1000 * 1000000};
        nanosleep(&late, NULL);
    } else {
        awaitReleased();
    }
    const ssize_t read = pread(backing, buffer, size, offset);
    return read < 0 ? -errno : (int)read;
}

static const struct fuse_operations operations = {
    .getattr = attributes,
    .open = openFile,
    .read = readFile,
    .readdir = list,
    .init = initialised,
};

int main(int argc, char *argv[])
{
    char *end = NULL;
    if (argc == 4) {
        holdLooks = strcmp(argv[3], "looks") == 0;
        if (!holdLooks)
            readMs = strtol(argv[3], &end, 10);
    }
    // A mistyped mode would otherwise be a disk that answers at once.
    if ((argc != 3 && argc != 4) || (end && (end == argv[3] || *end != '\0' || readMs < 0))) {
        fprintf(stderr, "usage: %s <mount point> <backing file> [looks | <milliseconds a read takes>]\n", argv[0]);
        return 2;
    }
    backing = open(argv[2], O_RDONLY | O_CLOEXEC);
    struct stat status;
    if (backing < 0 || fstat(backing, &status) != 0) {
        perror(argv[2]);
        return 1;
    }
    backingSize = status.st_size;
    pthread_t releaser;
    if (pthread_create(&releaser, NULL, awaitRelease, NULL) != 0)
        return 1;
    pthread_detach(releaser);
    // In the foreground, many threads (a held read does not hold the rest), unmounted when it ends.
    char *arguments[] = {argv[0], argv[1], "-f", "-o", "auto_unmount,fsname=stalled-disk", NULL};
    return fuse_main(5, arguments, &operations, NULL);
}
