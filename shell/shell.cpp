// Anchor unit of the folder's library.
