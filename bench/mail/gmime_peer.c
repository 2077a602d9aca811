/* Peer of the mail benchmark: GMime reading every message of each file and
 * decoding every part into a null stream. Prints: file messages parts seconds. */
#include <fcntl.h>
#include <gmime/gmime.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

/* Leaf-part counter shared by decode_part and main; main resets it before each file, so the
   printed count is per file, summed over all messages of that file. */
static int parts_seen;

/* Called by g_mime_message_foreach for each part of a message; only GMimePart leaves are decoded
   and counted, and container parts return early. */
static void decode_part(GMimeObject *parent, GMimeObject *part, gpointer data) {
  (void)parent;
  (void)data;
  if (!GMIME_IS_PART(part)) return;
  GMimeDataWrapper *content = g_mime_part_get_content(GMIME_PART(part));
  if (content != NULL) {
    /* A null stream swallows the decoded bytes, so the decode cost is paid without keeping any
       output. */
    GMimeStream *sink = g_mime_stream_null_new();
    g_mime_data_wrapper_write_to_stream(content, sink);
    g_object_unref(sink);
  }
  g_mime_part_get_filename(GMIME_PART(part));
  parts_seen++;
}

int main(int argc, char **argv) {
  g_mime_init();
  for (int i = 1; i < argc; i++) {
    struct timespec a, b;
    clock_gettime(CLOCK_MONOTONIC, &a);
    GMimeStream *stream = g_mime_stream_fs_open(argv[i], O_RDONLY, 0, NULL);
    /* The first file that cannot be opened ends the run with status 1; lines already printed for
       earlier files stay. */
    if (stream == NULL) return 1;
    GMimeParser *parser = g_mime_parser_new_with_stream(stream);
    const size_t n = strlen(argv[i]);
    /* mbox is chosen by the last five characters: "a.mbox" (n=6) is mbox, while a name that is
       exactly ".mbox" (n=5) is read as one message. */
    const int mbox = n > 5 && strcmp(argv[i] + n - 5, ".mbox") == 0;
    g_mime_parser_set_format(parser, mbox ? GMIME_FORMAT_MBOX : GMIME_FORMAT_MESSAGE);
    int messages = 0;
    parts_seen = 0;
    for (;;) {
      /* Messages are built until the parser returns NULL; in message format the loop stops after
         the first one anyway. */
      GMimeMessage *message = g_mime_parser_construct_message(parser, NULL);
      if (message == NULL) break;
      messages++;
      g_mime_message_get_subject(message);
      InternetAddressList *from = g_mime_message_get_from(message);
      if (from != NULL) g_free(internet_address_list_to_string(from, NULL, FALSE));
      g_mime_message_foreach(message, decode_part, NULL);
      g_object_unref(message);
      if (!mbox) break;
    }
    g_object_unref(parser);
    g_object_unref(stream);
    clock_gettime(CLOCK_MONOTONIC, &b);
    printf("%s %d %d %.4f\n", argv[i], messages, parts_seen,
           (b.tv_sec - a.tv_sec) + (b.tv_nsec - a.tv_nsec) / 1e9);
  }
  return 0;
}
