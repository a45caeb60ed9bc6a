// A class whose method names a type of an assembly that is not there: the runtime cannot read
// that method's signature.
namespace VorelTests.Broken
{
    public class UsesMissing
    {
        public void Takes(VorelTests.Missing.Absent value) { }
        public void Fine() { }
    }
}
