// Values a state carries about its file: whether it is a teaching file (an
// HTML page or CSS file the lessons teach) and its language id.
import { Facet } from '@codemirror/state';

export const teachingFacet = Facet.define({ combine: (values) => (values.length ? values[0] : false) });
export const languageFacet = Facet.define({ combine: (values) => (values.length ? values[0] : '') });

export const isTeaching = (state) => state.facet(teachingFacet);
export const languageIdOf = (state) => state.facet(languageFacet);
