// English texts keyed by the Chinese text.
export default {
};
