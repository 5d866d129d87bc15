/**
 * Loads the native library without the bridge's Java class on the class
 * path, to check that outgoing messages are dropped when it is missing.
 */
public class LibraryLoader {
    public static void load(String path) { System.load(path); }
}
